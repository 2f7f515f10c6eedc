// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start-up work done by plain Qt with every control made in
// code, in the designed fonts ("MS Sans Serif" 8 pt on each window, the
// labels at 12 and 14 pt, as the .ui files say): a QApplication, the main
// window with its five controls, shown, and the interval dialog with its
// six, hidden; up to the first paint.
#include "FirstPaint.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* AddLabel(QWidget* window, const QString& text, int pointSize, QRect geometry)
{
    auto* label = new QLabel(text, window);
    label->setTextFormat(Qt::PlainText);
    label->setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
    label->setGeometry(geometry);
    label->adjustSize();
    return label;
}

QPushButton* AddButton(QWidget* window, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, window);
    button->setGeometry(geometry);
    return button;
}

QLineEdit* AddEdit(QWidget* window, QRect geometry)
{
    auto* edit = new QLineEdit(window);
    edit->setGeometry(geometry);
    return edit;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The designed font as the default too: Qt lays out a line edit's text
    // and a selectable label's document in the default font as it builds
    // them, and these windows draw in no other, so no other face is loaded.
    const QFont designed(QStringLiteral("MS Sans Serif"), 8);
    QApplication::setFont(designed);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setFont(designed);
    window.setGeometry(200, 116, 651, 491);
    AddLabel(&window, QStringLiteral("Intervallum: 1..10"), 12, {64, 48, 125, 20});
    AddButton(&window, QStringLiteral("Intervallum beállítás"), {296, 48, 121, 25});
    AddButton(&window, QStringLiteral("Véletlenszám generálás"), {80, 144, 145, 25});
    AddLabel(&window, QStringLiteral("A véletlenszámok:"), 14, {72, 232, 152, 24})
        ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddButton(&window, QStringLiteral("Kilép"), {320, 288, 75, 25});

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Intervallum beállítás"));
    dialog.setFont(designed);
    dialog.setGeometry(303, 192, 392, 300);
    QLabel* lower = AddLabel(&dialog, QStringLiteral("Alsó határ:"), 12, {48, 64, 80, 20});
    QLabel* upper = AddLabel(&dialog, QStringLiteral("Felső határ:"), 12, {48, 112, 88, 20});
    lower->setBuddy(AddEdit(&dialog, {176, 64, 81, 21}));
    upper->setBuddy(AddEdit(&dialog, {176, 112, 81, 21}));
    AddButton(&dialog, QStringLiteral("Ok"), {64, 192, 75, 25})->setAutoDefault(false);
    AddButton(&dialog, QStringLiteral("Mégsem"), {216, 192, 75, 25})->setAutoDefault(false);
    dialog.setWindowModality(Qt::ApplicationModal);

    new QuitAfterFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
