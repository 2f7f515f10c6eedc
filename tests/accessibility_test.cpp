// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

// What a screen reader would be told: a notification showing up, with the
// name it carries at that moment.
struct Shown {
    QObject* object = nullptr;
    QString name;
};

std::vector<Shown> g_notifications;

void Record(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface && iface->role() == QAccessible::Notification && event->type() == QAccessible::ObjectShow)
        g_notifications.push_back({event->object(), iface->text(QAccessible::Name)});
}

QStringList Names()
{
    QStringList names;
    for (const Shown& shown : g_notifications)
        names << shown.name;
    return names;
}

void DismissErrorBox(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;

    // After the dialog, gives the main window the activation back as the
    // window system does (Qt's offscreen platform leaves no window active);
    // `beforeActive` is what was said until then.
    static void ActivateMainWindow(QStringList* beforeActive = nullptr)
    {
        QTest::qWait(20);
        // A real window system (Windows) may give the activation back at
        // once; then there is no time before it to say anything in.
        if (beforeActive && Form1->isActiveWindow())
            *beforeActive = QGuiApplication::platformName() == QStringLiteral("offscreen")
                                ? QStringList{QStringLiteral("(active at once)")}
                                : QStringList();
        else if (beforeActive)
            *beforeActive = Names();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

private slots:
    void initTestCase()
    {
        // Before any window: Qt keeps the first interface it builds.
        InstallAccessibleInterfaces();
        QAccessible::installUpdateHandler(Record);
        // As when a screen reader runs: only then does Qt send any events.
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }

    void init()
    {
        windows_ = std::make_unique<ProgramWindows>();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        g_notifications.clear();
    }

    void cleanup() { windows_.reset(); }

    void rolesAreThoseOfTheirKind()
    {
        auto role = [](QObject* object) { return QAccessible::queryAccessibleInterface(object)->role(); };
        QCOMPARE(role(Form1), QAccessible::Window);
        QCOMPARE(role(Form1->Label1), QAccessible::StaticText);
        QCOMPARE(role(Form1->Label2), QAccessible::StaticText);
        QCOMPARE(role(Form1->Button2), QAccessible::Button);
        QCOMPARE(role(Form2), QAccessible::Dialog);
        QCOMPARE(role(Form2->Label1), QAccessible::StaticText);
        const auto notices = Form1->findChildren<Notice*>();
        QVERIFY(!notices.isEmpty());
        for (Notice* notice : notices) {
            QCOMPARE(role(notice), QAccessible::Notification);
            // Nothing to say yet, and nothing to see or click, ever.
            QVERIFY(QAccessible::queryAccessibleInterface(notice)->state().invisible);
            QCOMPARE(notice->size(), QSize(0, 0));
            QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
        }
    }

    void eachDrawIsSaidOnceWithItsLine()
    {
        Form1->Button2->setFocus(Qt::TabFocusReason);
        QStringList lines;
        // More draws than there are notices: they are taken in turn.
        for (int draw = 0; draw < 9; ++draw) {
            if (draw % 2 == 0)
                QTest::keyClick(Form1->Button2, Qt::Key_Space);
            else
                QTest::keyClick(Form1->Button2, Qt::Key_Return);
            lines << Form1->Label2->text();
            QCOMPARE(Names(), lines);
            QCOMPARE(QApplication::focusWidget(), Form1->Button2);
        }
        // A reader that handles the events late, three draws behind, still
        // finds each text on the object its event came from.
        for (qsizetype back = 1; back <= 3; ++back) {
            const Shown& shown = g_notifications.at(g_notifications.size() - back);
            QCOMPARE(static_cast<Notice*>(shown.object)->Text(), shown.name);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(g_notifications.back().object)->text(QAccessible::Name),
                 Form1->Label2->text());
    }

    void newIntervalIsSaidOnceForEveryWayOfPressingOk_data()
    {
        QTest::addColumn<Press>("press");
        QTest::newRow("click") << Press::Click;
        QTest::newRow("Space") << Press::Space;
        QTest::newRow("Enter") << Press::Enter;
    }

    void newIntervalIsSaidOnceForEveryWayOfPressingOk()
    {
        QFETCH(Press, press);
        QCOMPARE(ChangeInterval({Confirm(QStringLiteral("5"), QStringLiteral("20"), press)}), 0);
        QStringList beforeActive;
        ActivateMainWindow(&beforeActive);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 5..20"));
        // Nothing while no window is active: a screen reader would drop it.
        QCOMPARE(beforeActive, QStringList());
        QTRY_COMPARE(Names(), QStringList{QStringLiteral("Intervallum: 5..20")});
        // And not once more when the events have settled.
        QTest::qWait(50);
        QCOMPARE(Names(), QStringList{QStringLiteral("Intervallum: 5..20")});
    }

    void cancelOrAFailedOkSaysNothing_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::newRow("Mégsem") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("bad lower bound") << 2;
        QTest::newRow("bad upper bound") << 3;
    }

    void cancelOrAFailedOkSaysNothing()
    {
        QFETCH(int, outcome);
        std::deque<ModalScript::Step> steps;
        switch (outcome) {
        case 0:
            steps = {[](QWidget*) { QTest::mouseClick(Form2->Button2, Qt::LeftButton); }};
            break;
        case 1:
            steps = {[](QWidget*) { Form2->close(); }};
            break;
        case 2:
            steps = {Confirm(QStringLiteral("abc"), QStringLiteral("7"), Press::Enter), DismissErrorBox};
            break;
        default:
            steps = {Confirm(QStringLiteral("3"), QStringLiteral("abc"), Press::Space), DismissErrorBox};
            break;
        }
        QCOMPARE(ChangeInterval(std::move(steps)), 0);
        ActivateMainWindow();
        QTest::qWait(50);
        QCOMPARE(Names(), QStringList());
    }

    void announcementWaitsForTheWindowToBeActive()
    {
        QWidget window;
        Announcer announcer(&window);
        QWidget other;
        window.show();
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        g_notifications.clear();

        announcer.Announce(QStringLiteral("first"));
        announcer.Announce(QStringLiteral("second"));
        QTest::qWait(20);
        QCOMPARE(Names(), QStringList());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Only what is news when the window can speak again, and only once.
        QTRY_COMPARE(Names(), QStringList{QStringLiteral("second")});
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::qWait(20);
        QCOMPARE(Names(), QStringList{QStringLiteral("second")});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
