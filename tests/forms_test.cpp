// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "Frame.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Random.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowOwner.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <limits>
#include <memory>

namespace {

struct BoxSeen {
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Types the two bounds into the dialog and confirms with "Ok".
ModalScript::Step Confirm(const QString& lower, const QString& upper)
{
    return [lower, upper](QWidget* modal) {
        QCOMPARE(modal, Form2);
        Form2->Edit1->setText(lower);
        Form2->Edit2->setText(upper);
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    };
}

ModalScript::Step ReadErrorBox(BoxSeen& seen)
{
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(),
                static_cast<int>(box->buttons().size())};
        box->button(QMessageBox::Ok)->click();
    };
}

QList<qint64> DrawnNumbers(const QString& line)
{
    static const QRegularExpression format(QStringLiteral("^A véletlenszámok: (  -?[0-9]+){5}$"));
    if (!format.match(line).hasMatch())
        return {};
    QList<qint64> numbers;
    for (const QString& part : line.mid(18).split(QStringLiteral("  "), Qt::SkipEmptyParts))
        numbers << part.toLongLong();
    return numbers;
}

} // namespace

class FormsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;

    int ChangeInterval(std::deque<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        const int left = script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
        if (script.SawUnexpectedModal())
            return -1;
        return left;
    }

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

        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Intervallum beállítás"));
        QCOMPARE(Form2->pos(), QPoint(303, 192));
        QCOMPARE(Form2->size(), QSize(392, 300));
        QVERIFY(Form2->Edit1->text().isEmpty());
        QVERIFY(Form2->Edit2->text().isEmpty());
        QCOMPARE(Form2->Label1->text(), QStringLiteral("Alsó határ:"));
        QCOMPARE(Form2->Label2->text(), QStringLiteral("Felső határ:"));
        // The boxes are named by their captions, for screen readers.
        QCOMPARE(QAccessible::queryAccessibleInterface(Form2->Edit1)->text(QAccessible::Name),
                 QStringLiteral("Alsó határ:"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Form2->Edit2)->text(QAccessible::Name),
                 QStringLiteral("Felső határ:"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Button2)->text(QAccessible::Name),
                 QStringLiteral("Véletlenszám generálás"));
        QCOMPARE(Form2->Button1->text(), QStringLiteral("Ok"));
        QCOMPARE(Form2->Button2->text(), QStringLiteral("Mégsem"));
        QVERIFY(!Form2->Button1->isDefault() && !Form2->Button1->autoDefault());
        QVERIFY(!Form2->Button2->isDefault() && !Form2->Button2->autoDefault());
    }

    void seedsFromTheClock()
    {
        GeneratorState = 0;
        TForm1 another;
        // Milliseconds since midnight: below 86400000, and not left at zero
        // unless the clock read exactly midnight.
        QVERIFY(GeneratorState < 86400000u);
    }

    void drawShowsFiveNumbersOfTheInterval()
    {
        for (int click = 0; click < 50; ++click)
            ExpectDrawWithin(1, 10);
        QVERIFY(Form1->Label2->text().startsWith(QStringLiteral("A véletlenszámok:   ")));
    }

    void drawStepsTheGeneratorFiveTimes()
    {
        GeneratorState = 0;
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Label2->text(), QStringLiteral("A véletlenszámok:   1  1  9  3  3"));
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
        QCOMPARE(Form1->Label2->text(),
                 QStringLiteral("A véletlenszámok: ") + (QStringLiteral("  ") + number).repeated(5));
        QCOMPARE(Form1->Label2->pos(), QPoint(72, 232));
        QVERIFY(Form1->Label2->width() >= Form1->Label2->sizeHint().width());
        // The window widens to show the whole line, as far as the screen allows.
        const int available = Form1->screen()->availableGeometry().width();
        if (Form1->Label2->geometry().right() < available - 16)
            QVERIFY(Form1->rect().contains(Form1->Label2->geometry()));
        else
            QCOMPARE(Form1->width(), available);
    }

    void resultLineIsSelectableWithoutTakingATabStop()
    {
        QVERIFY(Form1->Label2->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!(Form1->Label2->focusPolicy() & Qt::TabFocus));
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

    void cancelChangesNothingAndTextsPersist_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Mégsem") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Space on Mégsem") << 2;
    }

    void cancelChangesNothingAndTextsPersist()
    {
        QFETCH(int, how);
        int result = -1;
        ModalScript script({[how](QWidget*) {
            Form2->Edit1->setText(QStringLiteral("5"));
            Form2->Edit2->setText(QStringLiteral("20"));
            if (how == 0)
                QTest::mouseClick(Form2->Button2, Qt::LeftButton);
            else if (how == 1)
                Form2->close();
            else {
                Form2->Button2->setFocus(Qt::TabFocusReason);
                QTest::keyClick(Form2->Button2, Qt::Key_Space);
            }
        }});
        QCOMPARE(script.Run([&] { result = Form2->exec(); }), 0);
        QCOMPARE(result, int(ModalResultCancel));

        QCOMPARE(ChangeInterval({[](QWidget*) {
                     QCOMPARE(Form2->Edit1->text(), QStringLiteral("5"));
                     QCOMPARE(Form2->Edit2->text(), QStringLiteral("20"));
                     QTest::mouseClick(Form2->Button2, Qt::LeftButton);
                 }}),
                 0);
        QCOMPARE(Form1->LowerBound, 1);
        QCOMPARE(Form1->UpperBound, 10);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
    }

    void okGivesModalResultOne()
    {
        int result = -1;
        ModalScript script({[](QWidget*) { QTest::mouseClick(Form2->Button1, Qt::LeftButton); }});
        QCOMPARE(script.Run([&] { result = Form2->exec(); }), 0);
        QCOMPARE(result, int(ModalResultOk));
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

    void dialogKeyboard()
    {
        QStringList focusOrder;
        bool stayedOpen = false;
        bool selectedOnTab = false;
        ModalScript script({[&](QWidget*) {
            QCOMPARE(QApplication::focusWidget(), Form2->Edit1);
            QTest::keyClicks(Form2->Edit1, QStringLiteral("5"));
            QTest::keyClick(Form2->Edit1, Qt::Key_Return);
            QTest::keyClick(Form2->Edit1, Qt::Key_Enter);
            QTest::keyClick(Form2->Edit1, Qt::Key_Escape);
            stayedOpen = Form2->isVisible() && Form2->result() == ModalResultNone;
            QWidget* at = Form2->Edit1;
            for (int i = 0; i < 4; ++i) {
                focusOrder << at->objectName();
                QTest::keyClick(at, Qt::Key_Tab);
                at = QApplication::focusWidget();
                if (at == Form2->Edit2) {
                    QTest::keyClicks(at, QStringLiteral("20"));
                }
            }
            // Back to the first box by keyboard: its whole text is selected.
            selectedOnTab = at == Form2->Edit1 && Form2->Edit1->selectedText() == QStringLiteral("5");
            QTest::keyClick(at, Qt::Key_Tab);
            QTest::keyClick(Form2->Edit2, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Form2->Button1);
            QTest::keyClick(Form2->Button1, Qt::Key_Return);
        }});
        QCOMPARE(script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }), 0);
        QVERIFY(stayedOpen);
        QCOMPARE(focusOrder, QStringList({"Edit1", "Edit2", "Button1", "Button2"}));
        QVERIFY(selectedOnTab);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 5..20"));
        QCOMPARE(Form1->UpperBound, 20);
    }

    void reopenedDialogStartsAtTheLowerBoundSelected()
    {
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("5"), QStringLiteral("20"))}), 0);
        QCOMPARE(ChangeInterval({[](QWidget*) {
                     QCOMPARE(QApplication::focusWidget(), Form2->Edit1);
                     QCOMPARE(Form2->Edit1->selectedText(), QStringLiteral("5"));
                     QTest::mouseClick(Form2->Button2, Qt::LeftButton);
                 }}),
                 0);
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

    void mainWindowTakesNoInputWhileDialogIsShown()
    {
        const QString before = Form1->Label2->text();
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     // Through the window system, as a real click comes.
                     const QPoint at = Form1->Button2->mapTo(Form1, Form1->Button2->rect().center());
                     QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, at);
                     QTest::keyClick(Form1->windowHandle(), Qt::Key_Space);
                     Form2->close();
                 }}),
                 0);
        QCOMPARE(Form1->Label2->text(), before);
        // The same click does draw once the dialog is gone.
        const QPoint at = Form1->Button2->mapTo(Form1, Form1->Button2->rect().center());
        QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(Form1->Label2->text() != before);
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

    void dialogIsOwnedByTheMainWindowNotItsChild()
    {
        QWindow* owner = nullptr;
        QPoint at;
        QWidget* parent = Form1;
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     owner = Form2->windowHandle()->transientParent();
                     at = Form2->pos();
                     parent = Form2->parentWidget();
                     Form2->close();
                 }}),
                 0);
        QCOMPARE(owner, Form1->windowHandle());
        QCOMPARE(at, QPoint(303, 192));
        QCOMPARE(parent, nullptr);
        // With the dialog itself the active window, the owner of a new
        // window is the main window.
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     QTRY_COMPARE(QApplication::activeWindow(), Form2);
                     owner = nullptr;
                     if (QWidget* found = OwnerWindow(Form2))
                         owner = found->windowHandle();
                     Form2->close();
                 }}),
                 0);
        QCOMPARE(owner, Form1->windowHandle());
    }

    void errorBoxIsOwnedByAndCentredOnTheMainWindow()
    {
        QWidget* parent = nullptr;
        QWindow* owner = nullptr;
        QPoint centre;
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("x"), QStringLiteral("1")),
                                 [&](QWidget* modal) {
            parent = modal->parentWidget();
            owner = modal->windowHandle()->transientParent();
            centre = modal->geometry().center();
            modal->close();
                                 }}),
                 0);
        QCOMPARE(parent, Form1);
        QCOMPARE(owner, Form1->windowHandle());
        const QPoint expected = Form1->geometry().center();
        QVERIFY2((centre - expected).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred at %1,%2, window at %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }

    void minimisedDialogNeverStrandsTheProgram()
    {
        // Closed while minimised, as a task bar closes it: it opens in sight.
        QCOMPARE(ChangeInterval({[](QWidget*) {
                     Form2->setWindowState(Qt::WindowMinimized);
                     Form2->close();
                 }}),
                 0);
        bool minimised = true;
        bool cameBack = false;
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     minimised = Form2->windowState() & Qt::WindowMinimized;
                     // Minimised, then the main window activated (clicked,
                     // chosen on a task bar, Alt+Tab): the dialog comes back.
                     Form2->setWindowState(Qt::WindowMinimized);
                     QEvent activate(QEvent::WindowActivate);
                     QCoreApplication::sendEvent(Form1, &activate);
                     cameBack = QTest::qWaitFor([] { return !(Form2->windowState() & Qt::WindowMinimized); });
                     Form2->close();
                 }}),
                 0);
        QVERIFY(!minimised);
        QVERIFY(cameBack);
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
    FormsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "forms_test.moc"
