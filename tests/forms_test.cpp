#include "Application.h"
#include "ModalScript.h"
#include "Random.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QTest>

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

    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;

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
        form1_ = std::make_unique<TForm1>();
        Form1 = form1_.get();
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup()
    {
        form2_.reset();
        form1_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
    }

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

    void resultLineIsNeverClipped()
    {
        const std::int32_t min = std::numeric_limits<std::int32_t>::min();
        Form1->LowerBound = min;
        Form1->UpperBound = min;
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Label2->text(), QStringLiteral("A véletlenszámok: ") + QStringLiteral("  -2147483648").repeated(5));
        QVERIFY(Form1->Label2->width() >= Form1->Label2->sizeHint().width());
        QVERIFY(Form1->rect().contains(Form1->Label2->geometry()));
        QCOMPARE(Form1->Label2->pos(), QPoint(72, 232));
    }

    void resultLineIsSelectableWithoutTakingATabStop()
    {
        QVERIFY(Form1->Label2->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!(Form1->Label2->focusPolicy() & Qt::TabFocus));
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

        // Hidden, not destroyed: the texts stay for the next showing.
        QCOMPARE(Form2->Edit1->text(), QStringLiteral("5"));
        QCOMPARE(Form2->Edit2->text(), QStringLiteral("20"));
    }

    void okGivesModalResultOne()
    {
        int result = -1;
        ModalScript script({[](QWidget*) { QTest::mouseClick(Form2->Button1, Qt::LeftButton); }});
        QCOMPARE(script.Run([&] { result = Form2->exec(); }), 0);
        QCOMPARE(result, int(ModalResultOk));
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
        qApp->setQuitOnLastWindowClosed(true);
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
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(!timedOut);
        QCOMPARE(code, 0);
        QVERIFY(!Form1->isVisible());
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    FormsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "forms_test.moc"
