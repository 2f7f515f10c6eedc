// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <string>
#include <vector>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// What the window system sends when the user closes a window by its close
// box or the window manager's menu.
void RequestClose(QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}

// A request from outside to end the program. Windows asks a windowed
// program by the end of the session; SIGTERM and SIGINT stand for it there.
void RequestEnd(int signal)
{
#ifdef Q_OS_WIN
    Q_UNUSED(signal);
    // As Windows does: first asked whether the session may end, then told.
    const auto window = reinterpret_cast<HWND>(Form1->winId());
    SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
#else
    std::raise(signal);
#endif
}

void ExpectStartInterval()
{
    QCOMPARE(Form1->LowerBound, 1);
    QCOMPARE(Form1->UpperBound, 10);
    QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
}

} // namespace

// The windows are the application's own (CreateForm), as in the program, so
// that a signal ends them the way it ends the program.
class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The windows live across the tests: each starts from the start interval.
        Form1->LowerBound = 1;
        Form1->UpperBound = 10;
        Form1->Label1->setText(QStringLiteral("Intervallum: 1..10"));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void closeRequestWhileDialogIsOpenIsIgnored()
    {
        bool mainStayed = false;
        bool dialogStayed = false;
        ModalScript script({[&](QWidget*) {
            RequestClose(Form1);
            QCoreApplication::processEvents();
            mainStayed = Form1->isVisible();
            dialogStayed = Form2->isVisible() && QApplication::activeModalWidget() == Form2;
            Form2->Edit1->setText(QStringLiteral("5"));
            Form2->Edit2->setText(QStringLiteral("20"));
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        }});
        QCOMPARE(script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }), 0);
        QVERIFY(mainStayed);
        QVERIFY(dialogStayed);
        // The program goes on: the change went through and the window works.
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 5..20"));
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QVERIFY(Form1->Label2->text().startsWith(kResultPrefix + QStringLiteral("  ")));

        // Without the dialog the same request closes the main window.
        RequestClose(Form1);
        QVERIFY(!Form1->isVisible());
    }

    void runReturnsTheLoopsCode()
    {
        Form1->hide();
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
        QCOMPARE(static_cast<TApplication*>(qApp)->Run(), 3);
        QVERIFY(Form1->isVisible());
    }

    void signalEndsTheProgramFromAnyLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("openWindows");
        // The signal the process is to end by afterwards (0: exit code 0).
        QTest::addColumn<int>("endBy");
#ifdef Q_OS_WIN
        // The session ends once, as it does, from the deepest loop: under
        // Wine a main window shown again after WM_ENDSESSION is not
        // activated, so no test may come after it.
        QTest::newRow("end of session, error box over the dialog's change") << 0 << 2 << 0;
#else
        QTest::newRow("SIGINT, main window only") << SIGINT << 0 << SIGINT;
        QTest::newRow("SIGTERM, main window only") << SIGTERM << 0 << 0;
        QTest::newRow("SIGINT, dialog open") << SIGINT << 1 << SIGINT;
        QTest::newRow("SIGTERM, dialog open") << SIGTERM << 1 << 0;
        QTest::newRow("SIGINT, error box over the dialog's change") << SIGINT << 2 << SIGINT;
        QTest::newRow("SIGTERM, error box over the dialog's change") << SIGTERM << 2 << 0;
#endif
    }

    void signalEndsTheProgramFromAnyLoop()
    {
        QFETCH(int, signal);
        QFETCH(int, openWindows);
        QFETCH(int, endBy);
        std::deque<ModalScript::Step> steps;
        if (openWindows == 1)
            steps.emplace_back([signal](QWidget*) { RequestEnd(signal); });
        if (openWindows == 2) {
            steps.emplace_back(Confirm(QStringLiteral("abc"), QStringLiteral("7")));
            steps.emplace_back([signal](QWidget* modal) {
                QVERIFY(qobject_cast<QMessageBox*>(modal));
                RequestEnd(signal);
            });
        }
        ModalScript script(std::move(steps));
        bool timedOut = false;
        int left = -1;
        QTimer::singleShot(0, [&] {
            left = script.Run([&] {
                if (openWindows == 0)
                    RequestEnd(signal);
                else
                    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
            });
        });
        QTimer::singleShot(5000, [&] {
            timedOut = true;
            qApp->exit(1);
        });
        auto* application = static_cast<TApplication*>(qApp);
        const int code = application->Run();
        QVERIFY(!timedOut);
        QCOMPARE(code, 0);
        QCOMPARE(application->EndingSignal(), endBy);
        QCOMPARE(left, 0);
        QVERIFY(!script.SawUnexpectedModal());
        QVERIFY(!Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        ExpectStartInterval();
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    LifecycleTest test;
    // The signals are the program's: Qt Test's crash handler would take them
    // first and spend seconds on a stack trace, longer than a case waits.
    std::vector<char*> arguments(argv, argv + argc);
    std::string noCrashHandler = "-nocrashhandler";
    arguments.push_back(noCrashHandler.data());
    return QTest::qExec(&test, static_cast<int>(arguments.size()), arguments.data());
}

#include "lifecycle_test.moc"
