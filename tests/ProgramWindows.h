// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Application.h"
#include "ModalScript.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowOwner.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

// The two windows as the program creates them: the main window first, then
// the dialog, each in its program-wide variable; gone again, in reverse
// order, with the fixture. Below it, the steps the window suites share.
class ProgramWindows {
public:
    ProgramWindows() : form1_(std::make_unique<TForm1>())
    {
        Form1 = form1_.get();
        SetMainWindow(Form1);
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
    }

    ~ProgramWindows()
    {
        form2_.reset();
        Form2 = nullptr;
        SetMainWindow(nullptr);
        form1_.reset();
        Form1 = nullptr;
    }

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
};

// What an error box showed while it was up.
struct BoxSeen {
    bool shown = false;
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QRect okOnScreen;
    QRect boxOnScreen;
    QRect screen;
};

// How a step presses a button: clicked, or focused and a key pressed.
enum class Press : std::uint8_t { Click, Space, Enter };

// Types the two bounds into the dialog and presses "Ok".
inline ModalScript::Step Confirm(const QString& lower, const QString& upper, Press press = Press::Click)
{
    return [lower, upper, press](QWidget* modal) {
        QCOMPARE(modal, Form2);
        Form2->Edit1->setText(lower);
        Form2->Edit2->setText(upper);
        if (press == Press::Click) {
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
            return;
        }
        Form2->Button1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Form2->Button1, press == Press::Space ? Qt::Key_Space : Qt::Key_Return);
    };
}

// Reads the error box, then dismisses it with its OK button.
inline ModalScript::Step ReadErrorBox(BoxSeen& seen)
{
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok);
        seen = {.shown = true,
                .caption = box->windowTitle(),
                .text = box->text(),
                .format = box->textFormat(),
                .icon = box->icon(),
                .buttons = static_cast<int>(box->buttons().size()),
                .okOnScreen = QRect(ok->mapToGlobal(QPoint()), ok->size()),
                .boxOnScreen = box->frameGeometry(),
                .screen = box->screen()->availableGeometry()};
        ok->click();
    };
}

// Clicks "Intervallum beállítás" and plays the steps on the windows that come
// up (looking for them every `poll`). Returns how many steps were left, or -1
// when a step failed or a window came up that no step was left for.
inline int ChangeInterval(std::deque<ModalScript::Step> steps,
                          std::chrono::milliseconds poll = ModalScript::kDefaultPoll,
                          ModalScript::Activation activation = ModalScript::Activation::Wait)
{
    ModalScript script(std::move(steps), poll, activation);
    const int left = script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
    if (script.SawUnexpectedModal())
        return -1;
    return left;
}

// What a draw writes before its numbers, each of which follows two spaces.
inline const QString kResultPrefix = QStringLiteral("A véletlenszámok: ");

// The five numbers of a result line; none when the line is not one.
inline QList<qint64> DrawnNumbers(const QString& line)
{
    static const QRegularExpression format(QRegularExpression::anchoredPattern(QRegularExpression::escape(kResultPrefix)
                                                                               + QStringLiteral("(  -?[0-9]+){5}")));
    if (!format.match(line).hasMatch())
        return {};
    QList<qint64> numbers;
    for (const QString& part : line.mid(kResultPrefix.size()).split(QStringLiteral("  "), Qt::SkipEmptyParts))
        numbers << part.toLongLong();
    return numbers;
}
