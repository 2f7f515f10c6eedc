// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "FocusWindowEvent.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using namespace Qt::StringLiterals;

// Whether a window has been restored since the watch began. Under Wine the
// window manager learns of a minimise after the program does, and minimises
// again a window restored before that; a test gives its input sooner than a
// hand could, so what it can count on is the restore itself.
class RestoreSeen : public QObject {
public:
    explicit RestoreSeen(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~RestoreSeen() override { window_->removeEventFilter(this); }
    bool seen = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowStateChange
            && !(window_->windowState() & Qt::WindowMinimized))
            seen = true;
        return false;
    }

private:
    QWidget* window_;
};

// The interval dialog: its start, modal results, keyboard, modality, whose
// window it is.
class DialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;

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
        QCOMPARE(Form2->Button1->text(), QStringLiteral("Ok"));
        QCOMPARE(Form2->Button2->text(), QStringLiteral("Mégsem"));
        QVERIFY(!Form2->Button1->isDefault() && !Form2->Button1->autoDefault());
        QVERIFY(!Form2->Button2->isDefault() && !Form2->Button2->autoDefault());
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

    // What a bound box holds after text with line breaks comes into it (a
    // paste, a drop and a middle click all insert at the cursor): the first
    // line of what came, what stood around it kept. What the box shows is
    // what it holds.
    void boundBoxKeepsTheFirstLineOfAnInsertion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::newRow("a line from a terminal") << u""_s << 0 << 0 << u"42\n"_s << u"42"_s << 2;
        QTest::newRow("a Windows line") << u""_s << 0 << 0 << u"42\r\n"_s << u"42"_s << 2;
        QTest::newRow("two lines") << u""_s << 0 << 0 << u"12\n34\n"_s << u"12"_s << 2;
        QTest::newRow("a paragraph separator") << u""_s << 0 << 0 << u"7\u2029"_s << u"7"_s << 1;
        QTest::newRow("into the middle") << u"1234"_s << 2 << 0 << u"5\n6"_s << u"12534"_s << 3;
        QTest::newRow("over a selection") << u"1234"_s << 1 << 2 << u"9\n"_s << u"194"_s << 2;
        QTest::newRow("an empty first line") << u"5"_s << 1 << 0 << u"\n42"_s << u"5"_s << 1;
        QTest::newRow("a tab stays") << u""_s << 0 << 0 << u"4\t2\n"_s << u"4\t2"_s << 3;
        QTest::newRow("no line break") << u"12"_s << 2 << 0 << u" 3"_s << u"12 3"_s << 4;
    }

    void boundBoxKeepsTheFirstLineOfAnInsertion()
    {
        QFETCH(QString, before);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, inserted);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        for (QLineEdit* edit : {Form2->Edit1, Form2->Edit2}) {
            edit->setText(before);
            edit->setSelection(selectionStart, selectionLength);
            edit->insert(inserted);
            QCOMPARE(edit->text(), after);
            QCOMPARE(edit->displayText(), after);
            QCOMPARE(edit->cursorPosition(), cursor);
        }
    }

    // The ways text comes in: the clipboard (Ctrl+V), a drop, a text set
    // from outside (as a screen reader sets it); "Ok" then reads the line.
    void pastedAndDroppedLinesReachTheInterval()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("42\n"));
        QMimeData dragged;
        dragged.setText(QStringLiteral("50\r\n60"));
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     Form2->Edit1->clear();
                     QTest::keySequence(Form2->Edit1, QKeySequence::Paste);
                     Form2->Edit2->clear();
                     // A drop is taken where a drag has entered.
                     QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
                     QCoreApplication::sendEvent(Form2->Edit2, &enter);
                     QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
                     QCoreApplication::sendEvent(Form2->Edit2, &drop);
                     QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                 }}),
                 0);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 42..50"));
        QCOMPARE(Form1->LowerBound, 42);
        QCOMPARE(Form1->UpperBound, 50);

        Form2->Edit1->setText(QStringLiteral("7\n8"));
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("7"));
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

    void minimisedDialogNeverStrandsTheProgram()
    {
        // Closed while minimised, as a task bar closes it: it opens in sight.
        QCOMPARE(ChangeInterval({[](QWidget*) {
                     Form2->setWindowState(Qt::WindowMinimized);
                     Form2->close();
                 }}),
                 0);
        bool minimised = true;
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     minimised = Form2->windowState() & Qt::WindowMinimized;
                     Form2->close();
                 }}),
                 0);
        QVERIFY(!minimised);
    }

    // What the window system sends the blocked main window while the dialog
    // is minimised; queued as a platform plugin queues it, so it takes the
    // way real input takes.
    void blockedMainWindowInputTurnsToTheDialog_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("typed");
        QTest::newRow("click") << 0 << QString();
        QTest::newRow("key") << 1 << QStringLiteral("4");
        QTest::newRow("activation (task bar, Alt+Tab)") << 2 << QString();
        QTest::newRow("close request (X11)") << 3 << QString();
        QTest::newRow("close by the plugin (Wayland)") << 4 << QString();
        QTest::newRow("restored (X11)") << 5 << QString();
    }

    void blockedMainWindowInputTurnsToTheDialog()
    {
        QFETCH(int, input);
        QFETCH(QString, typed);
        bool cameBack = false;
        bool mainShown = false;
        QString lower;
        QCOMPARE(ChangeInterval({[&](QWidget*) {
                     Form2->Edit1->clear();
                     Form2->setWindowState(Qt::WindowMinimized);
                     RestoreSeen restored(Form2);
                     QWindow* main = Form1->windowHandle();
                     using System = QWindowSystemInterface;
                     using queued = System::AsynchronousDelivery;
                     const QPointF at(20, 20);
                     switch (input) {
                     case 0:
                         System::handleMouseEvent<queued>(main, at, main->mapToGlobal(at), Qt::LeftButton,
                                                          Qt::LeftButton, QEvent::MouseButtonPress);
                         System::handleMouseEvent<queued>(main, at, main->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                                          QEvent::MouseButtonRelease);
                         break;
                     case 1:
                         System::handleKeyEvent<queued>(main, QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, typed);
                         System::handleKeyEvent<queued>(main, QEvent::KeyRelease, Qt::Key_4, Qt::NoModifier, typed);
                         break;
                     case 2:
                         FocusWindowEvent::Report<queued>(main, Qt::ActiveWindowFocusReason);
                         break;
                     case 3:
                         System::handleCloseEvent<queued>(main);
                         break;
                     case 5:
                         System::handleWindowStateChanged<queued>(main, Qt::WindowNoState, Qt::WindowMinimized);
                         break;
                     default:
                         main->close();
                         break;
                     }
                     cameBack = QTest::qWaitFor([&] { return restored.seen; });
                     QTest::qWait(10);
                     mainShown = Form1->isVisible();
                     lower = Form2->Edit1->text();
                     Form2->close();
                 }}),
                 0);
        QVERIFY(cameBack);
        QVERIFY(mainShown);
        QCOMPARE(lower, typed);
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    DialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialog_test.moc"
