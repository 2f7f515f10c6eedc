// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class Announcer;
class QLabel;
class QPushButton;

// The five numbers of one draw between the two bounds, as the result line shows them.
QString DrawResultLine(std::int32_t lowerBound, std::int32_t upperBound);

// The main window: states the interval, draws five numbers from it.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Label2;
    QPushButton* Button3;

    // The handlers the description names: slots, found by name when it is
    // loaded.
    Q_SLOT void FormCreate();
    Q_SLOT void Button1Click();
    Q_SLOT void Button2Click();
    Q_SLOT void Button3Click();

    std::int32_t LowerBound = 0;
    std::int32_t UpperBound = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Says the new result line and interval to screen readers.
    Announcer* announcer_ = nullptr;
};

extern TForm1* Form1;
