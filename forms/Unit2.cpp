// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Unit2.h"

#include "FormLoader.h"
#include "ModalResult.h"
#include "WindowOwner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    const FormHandler onCreate = LoadForm(this, QStringLiteral(":/forms/TFORM2.ui"));
    Label1 = FindControl<QLabel>(this, "Label1");
    Label2 = FindControl<QLabel>(this, "Label2");
    Edit1 = FindControl<QLineEdit>(this, "Edit1");
    Edit2 = FindControl<QLineEdit>(this, "Edit2");
    Button1 = FindControl<QPushButton>(this, "Button1");
    Button2 = FindControl<QPushButton>(this, "Button2");
    // Not a child of the main window, so it stays where it was designed
    // instead of being centred; it still keeps the main window from input.
    setWindowModality(Qt::ApplicationModal);
    if (onCreate)
        onCreate();
}

void TForm2::reject()
{
    done(ModalResultCancel);
}

void TForm2::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Closed while minimised (a task bar's "close"), it would otherwise
        // open minimised next time, unseen, with the main window blocked.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        SetTransientOwner(this, OwnerWindow(this));
    }
    QDialog::setVisible(visible);
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts at the lower bound, its text selected so that
    // typing replaces it.
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}
