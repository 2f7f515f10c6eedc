// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "Dispatch.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Random.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowOwner.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// The main window: its start, the draw, the interval change through the
// dialog (valid, reversed, bad bounds) and the end of the program.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;

    void ExpectDrawWithin(qint64 low, qint64 high)
    {
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        const QList<qint64> numbers = DrawnNumbers(Form1->Label2->text());
        QCOMPARE(numbers.size(), 5);
        for (const qint64 n : numbers) {
            QVERIFY2(n >= low && n <= high, qPrintable(Form1->Label2->text()));
        }
    }

private slots:
    void init()
    {
        windows_ = std::make_unique<ProgramWindows>();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup() { windows_.reset(); }

    void startState()
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
        QCOMPARE(Form1->Label2->text(), QStringLiteral("A véletlenszámok:"));
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Intervallum beállítás"));
        QCOMPARE(Form1->Button2->text(), QStringLiteral("Véletlenszám generálás"));
        QCOMPARE(Form1->Button3->text(), QStringLiteral("Kilép"));
        QCOMPARE(Form1->LowerBound, 1);
        QCOMPARE(Form1->UpperBound, 10);
        QCOMPARE(Form1->pos(), QPoint(200, 116));
        QCOMPARE(Form1->size(), QSize(651, 491));
        QCOMPARE(QApplication::focusWidget(), Form1->Button1);
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Button2)->text(QAccessible::Name),
                 QStringLiteral("Véletlenszám generálás"));
    }

    void seedsFromTheClock()
    {
        // Seeds read just before and just after the window is made: its own
        // seed lies between them. The state it starts from is one no seed can
        // be, so a window that does not seed leaves it out of that range.
        SeedGenerator();
        const std::uint32_t before = GeneratorState;
        GeneratorState = std::numeric_limits<std::uint32_t>::max();
        TForm1 another;
        const std::uint32_t seeded = GeneratorState;
        SeedGenerator();
        const std::uint32_t after = GeneratorState;
        // Midnight UTC may fall in between.
        constexpr std::uint32_t kMillisecondsPerDay = 86400000;
        const bool between =
            seeded < kMillisecondsPerDay
            && (before <= after ? before <= seeded && seeded <= after : before <= seeded || seeded <= after);
        QVERIFY2(
            between,
            qPrintable(
                QStringLiteral("seeded %1, clock read %2 before and %3 after").arg(seeded).arg(before).arg(after)));
    }

    void drawShowsFiveNumbersOfTheInterval()
    {
        for (int click = 0; click < 50; ++click)
            ExpectDrawWithin(1, 10);
        QVERIFY(Form1->Label2->text().startsWith(kResultPrefix + QStringLiteral("  ")));
    }

    void drawStepsTheGeneratorFiveTimes()
    {
        GeneratorState = 0;
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Label2->text(), kResultPrefix + QStringLiteral("  1  1  9  3  3"));
        QCOMPARE(GeneratorState, 1172187917u);
    }

    void resultLineIsNeverClipped_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("number");
        QTest::newRow("seven characters") << -999999 << "-999999";
        QTest::newRow("eleven characters") << std::numeric_limits<std::int32_t>::min() << "-2147483648";
    }

    void resultLineIsNeverClipped()
    {
        QFETCH(int, bound);
        QFETCH(QString, number);
        Form1->LowerBound = bound;
        Form1->UpperBound = bound;
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Label2->text(), kResultPrefix + (QStringLiteral("  ") + number).repeated(5));
        const QLabel* line = Form1->Label2;
        QCOMPARE(line->pos(), QPoint(72, 232));
        // The whole text shows: on one line, or wrapped where the screen is
        // too narrow for that; the window widens for it, staying on the screen.
        if (line->wordWrap())
            QVERIFY(line->height() >= line->heightForWidth(line->width()));
        else
            QVERIFY(line->width() >= line->sizeHint().width());
        QVERIFY(Form1->rect().contains(line->geometry()));
        QVERIFY(Form1->screen()->availableGeometry().contains(Form1->frameGeometry()));
    }

    void resultLineIsSelectableWithoutTakingATabStop()
    {
        QVERIFY(Form1->Label2->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!(Form1->Label2->focusPolicy() & Qt::TabFocus));
    }

    void mainWindowKeyboard()
    {
        QCOMPARE(QApplication::focusWidget(), Form1->Button1);
        QTest::keyClick(Form1->Button1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->Button2);
        QTest::keyClick(Form1->Button2, Qt::Key_Return);
        QCOMPARE(DrawnNumbers(Form1->Label2->text()).size(), 5);
        QTest::keyClick(Form1->Button2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->Button3);
        QTest::keyClick(Form1->Button3, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->Button1);

        // Space on the interval button opens the dialog.
        QCOMPARE(ChangeInterval({[](QWidget*) { Form2->close(); }}), 0);
        bool opened = false;
        ModalScript script({[&](QWidget* modal) {
            opened = modal == Form2;
            Form2->close();
        }});
        QCOMPARE(script.Run([] { QTest::keyClick(Form1->Button1, Qt::Key_Space); }), 0);
        QVERIFY(opened);
    }

    void typicalSession()
    {
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("5"), QStringLiteral("20"))}), 0);
        QCOMPARE(Form1->LowerBound, 5);
        QCOMPARE(Form1->UpperBound, 20);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 5..20"));
        QVERIFY(!Form2->isVisible());
        for (int click = 0; click < 20; ++click)
            ExpectDrawWithin(5, 20);
    }

    void labelShowsTheTextsAsTyped()
    {
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral(" 5"), QStringLiteral("$14"))}), 0);
        QCOMPARE(Form1->LowerBound, 5);
        QCOMPARE(Form1->UpperBound, 20);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum:  5..$14"));
        QVERIFY(Form1->Label1->width() >= Form1->Label1->sizeHint().width());
    }

    void reversedAndFullRangeBoundsDrawInside_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::newRow("reversed") << "20"
                                  << "5" << qint64(5) << qint64(20);
        QTest::newRow("just reversed") << "8"
                                       << "7" << qint64(7) << qint64(8);
        QTest::newRow("full range") << "-2147483648"
                                    << "2147483647" << qint64(INT32_MIN) << qint64(INT32_MAX);
        QTest::newRow("full range reversed") << "$7FFFFFFF"
                                             << "$80000000" << qint64(INT32_MIN) << qint64(INT32_MAX);
        QTest::newRow("equal") << "-3"
                               << "-3" << qint64(-3) << qint64(-3);
        QTest::newRow("negative") << "-5"
                                  << "5" << qint64(-5) << qint64(5);
    }

    void reversedAndFullRangeBoundsDrawInside()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QCOMPARE(ChangeInterval({Confirm(lower, upper)}), 0);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: ") + lower + QStringLiteral("..") + upper);
        for (int click = 0; click < 20; ++click)
            ExpectDrawWithin(low, high);
    }

    void fullRangeDrawSpreads()
    {
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("-2147483648"), QStringLiteral("2147483647"))}), 0);
        QSet<qint64> seen;
        for (int click = 0; click < 4; ++click) {
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            for (const qint64 n : DrawnNumbers(Form1->Label2->text()))
                seen.insert(n);
        }
        QVERIFY2(seen.size() > 15, "twenty full-range draws should hardly repeat");
    }

    void badBoundShowsErrorAndChangesNothing_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "'' is not a valid integer value.";
        QTest::newRow("bad upper") << "3"
                                   << "abc"
                                   << "'abc' is not a valid integer value.";
        QTest::newRow("bad lower") << "abc"
                                   << "7"
                                   << "'abc' is not a valid integer value.";
        QTest::newRow("both bad") << "x"
                                  << "y"
                                  << "'x' is not a valid integer value.";
        QTest::newRow("trailing space") << "12 "
                                        << "20"
                                        << "'12 ' is not a valid integer value.";
        QTest::newRow("markup") << "<b>x</b>"
                                << "1"
                                << "'<b>x</b>' is not a valid integer value.";
        QTest::newRow("not Latin") << "5"
                                   << "árvíztűrő"
                                   << "'árvíztűrő' is not a valid integer value.";
        QTest::newRow("too big") << "1"
                                 << "2147483648"
                                 << "'2147483648' is not a valid integer value.";
        // Texts no one should type into a bound box, in either box: markup,
        // control characters, other scripts, numbers just outside the range.
        const std::vector<std::pair<const char*, QString>> hostile = {
            {"bold markup", QStringLiteral("<b>x</b>")},
            {"image markup", QStringLiteral("<img src=\"file:///x.png\">")},
            {"entity", QStringLiteral("&lt;5&gt;")},
            {"tab before digits", QStringLiteral("\t12")},
            {"tab between digits", QStringLiteral("1\t2")},
            {"control characters", QString::fromUtf8("\x01\x1b[31m5\x7f")},
            {"NUL", QString::fromUtf16(u"1\u00002", 3)},
            {"Cyrillic", QStringLiteral("пять")},
            {"Arabic-Indic digits", QStringLiteral("\u0665\u0660")},
            {"right-to-left marks", QStringLiteral("\u200F5\u200E\u202E12\u202C")},
            {"Hebrew and Latin", QStringLiteral("שלום 5")},
            {"CJK digit", QStringLiteral("五")},
            {"fullwidth digits", QStringLiteral("\uFF15\uFF10")},
            {"emoji", QStringLiteral("🎲5🙂")},
            {"combining mark", QStringLiteral("5\u0301")},
            {"just above INT32_MAX", QStringLiteral("2147483648")},
            {"just below INT32_MIN", QStringLiteral("-2147483649")},
            {"2^32", QStringLiteral("4294967296")},
            {"nine hex digits", QStringLiteral("$100000000")},
            {"33-bit hex", QStringLiteral("$1FFFFFFFF")},
            {"twenty digits", QStringLiteral("99999999999999999999")},
        };
        for (const auto& [name, text] : hostile) {
            const QString message = QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value.");
            QTest::addRow("%s, lower box", name) << text << QStringLiteral("7") << message;
            QTest::addRow("%s, upper box", name) << QStringLiteral("3") << text << message;
        }
    }

    void badBoundShowsErrorAndChangesNothing()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, message);
        BoxSeen box;
        QCOMPARE(ChangeInterval({Confirm(lower, upper), ReadErrorBox(box)}), 0);
        QCOMPARE(box.text, message);
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.caption, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);

        QCOMPARE(Form1->LowerBound, 1);
        QCOMPARE(Form1->UpperBound, 10);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isEnabled());
        for (int click = 0; click < 10; ++click)
            ExpectDrawWithin(1, 10);

        // The texts stay for the next showing.
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     QCOMPARE(Form2->Edit1->text(), lower);
                     QCOMPARE(Form2->Edit2->text(), upper);
                     Form2->close();
                 }}),
                 0);
    }

    void errorAfterAnEarlierChangeKeepsThatChange()
    {
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("5"), QStringLiteral("20"))}), 0);
        BoxSeen box;
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("30"), QStringLiteral("4O")), ReadErrorBox(box)}), 0);
        QCOMPARE(box.text, QStringLiteral("'4O' is not a valid integer value."));
        QCOMPARE(Form1->LowerBound, 5);
        QCOMPARE(Form1->UpperBound, 20);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 5..20"));
    }

    // A mended fault: the fixed layout hid the interval just set under the
    // interval button.
    void labelNeverRunsUnderAControl_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("ordinary") << "5"
                                  << "20" << false;
        QTest::newRow("as typed") << " 5"
                                  << "$14" << false;
        QTest::newRow("full range") << "-2147483648"
                                    << "2147483647" << true;
        QTest::newRow("hexadecimal") << "$FFFFFFFF"
                                     << "$7FFFFFFF" << true;
    }

    void labelNeverRunsUnderAControl()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(bool, reaches);
        const QSize designed = Form1->size();
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(ChangeInterval({Confirm(lower, upper)}), 0);
            const QRect label = Form1->Label1->geometry();
            QCOMPARE(label.topLeft(), QPoint(64, 48));
            QVERIFY(label.width() >= Form1->Label1->sizeHint().width());
            const QRect button = Form1->Button1->geometry();
            QVERIFY2(
                label.right() < button.left(),
                qPrintable(
                    QStringLiteral("label ends at %1, button starts at %2").arg(label.right()).arg(button.left())));
            QCOMPARE(button.y(), 48);
            QCOMPARE(button.x() > 296, reaches);
            QVERIFY(Form1->rect().contains(button));
            QVERIFY(Form1->width() >= designed.width() && Form1->height() >= designed.height());
            // Controls in other rows stay where they were designed.
            QCOMPARE(Form1->Button2->pos(), QPoint(80, 144));
            QCOMPARE(Form1->Button3->pos(), QPoint(320, 288));
        }
        // Back to an ordinary text, the button goes back to its place.
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("1"), QStringLiteral("10"))}), 0);
        QCOMPARE(Form1->Button1->pos(), QPoint(296, 48));
    }

    void closingTheMainWindowEndsTheLoop_data()
    {
        QTest::addColumn<bool>("byKilep");
        QTest::newRow("Kilép") << true;
        QTest::newRow("close command") << false;
    }

    void closingTheMainWindowEndsTheLoop()
    {
        QFETCH(bool, byKilep);
        QGuiApplication::setQuitOnLastWindowClosed(true);
        bool timedOut = false;
        QTimer::singleShot(0, [byKilep] {
            if (byKilep)
                QTest::mouseClick(Form1->Button3, Qt::LeftButton);
            else
                Form1->windowHandle()->close();
        });
        QTimer::singleShot(5000, [&] {
            timedOut = true;
            qApp->exit(1);
        });
        const int code = qApp->exec();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(!timedOut);
        QCOMPARE(code, 0);
        QVERIFY(!Form1->isVisible());
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
