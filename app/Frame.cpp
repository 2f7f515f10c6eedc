// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Frame.h"

#include "Application.h"
#include "Exception.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace {

// The box grows to fit its text: a message taller than the screen would push
// the OK button off it, and a word wider than the screen would be cut. Such a
// message scrolls inside a box of half the screen instead.
void ScrollWhenTooBig(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (!label || !grid || !screen)
        return;
    const QSize room = screen->availableGeometry().size() / 2;
    label->setWordWrap(true);
    if (label->minimumSizeHint().width() <= room.width() && label->heightForWidth(room.width()) <= room.height())
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    label->setAlignment((label->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop);
    scroll->setMinimumSize(room.width(), room.height());
    grid->addWidget(scroll, row, column, rows, columns);
}

} // namespace

void ShowErrorBox(const std::exception& error)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const auto* own = dynamic_cast<const Exception*>(&error);
    QString text = own ? QString::fromStdString(own->Message()) : QString::fromLocal8Bit(error.what());
    text += u'.';

    QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, TApplication::Title(), text, QMessageBox::Ok, active);
    // The message quotes what the user typed: never let it act as markup.
    box.setTextFormat(Qt::PlainText);
    ScrollWhenTooBig(box);
    box.exec();
    if (active)
        active->activateWindow();
}
