// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Unit1.h"

#include "Announcer.h"
#include "BoundText.h"
#include "FormLoader.h"
#include "LabelFit.h"
#include "ModalResult.h"
#include "Random.h"
#include "Unit2.h"
#include "WindowOwner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm1* Form1 = nullptr;

QString DrawResultLine(std::int32_t lowerBound, std::int32_t upperBound)
{
    QString line = QStringLiteral("A véletlenszámok: ");
    // Five separators and numbers of at most eleven characters.
    constexpr qsizetype kLongestDraw = qsizetype{5} * (2 + 11);
    line.reserve(line.size() + kLongestDraw);
    for (int i = 0; i < 5; ++i) {
        line += QLatin1StringView("  ");
        line += QString::number(DrawInInterval(lowerBound, upperBound));
    }
    return line;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    const FormHandler onCreate = LoadForm(this, QStringLiteral(":/forms/TFORM1.ui"));
    Label1 = FindControl<QLabel>(this, "Label1");
    Button1 = FindControl<QPushButton>(this, "Button1");
    Button2 = FindControl<QPushButton>(this, "Button2");
    Label2 = FindControl<QLabel>(this, "Label2");
    Button3 = FindControl<QPushButton>(this, "Button3");
    announcer_ = new Announcer(this);
    if (onCreate)
        onCreate();
}

void TForm1::FormCreate()
{
    SeedGenerator();
    LowerBound = 1;
    UpperBound = 10;
}

void TForm1::Button1Click()
{
    if (Form2->exec() != ModalResultOk)
        return;
    const QString lowerText = Form2->Edit1->text();
    const QString upperText = Form2->Edit2->text();
    // Both texts convert before anything changes: the interval the draw uses
    // is always the one the label shows.
    const std::int32_t lower = ParseBoundText(lowerText.toStdString());
    const std::int32_t upper = ParseBoundText(upperText.toStdString());
    LowerBound = lower;
    UpperBound = upper;
    SetCaption(Label1, QStringLiteral("Intervallum: ") + lowerText + QStringLiteral("..") + upperText);
    announcer_->Announce(Label1->text());
}

void TForm1::Button2Click()
{
    SetCaption(Label2, DrawResultLine(LowerBound, UpperBound));
    announcer_->Announce(Label2->text());
}

void TForm1::Button3Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The window takes no input while the dialog or an error box is up. On
    // X11 Qt refuses the window manager's close request itself; on Wayland it
    // arrives here.
    if (QApplication::activeModalWidget()) {
        event->ignore();
        BringModalForward();
        return;
    }
    QWidget::closeEvent(event);
}
