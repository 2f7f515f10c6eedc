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
#include <QScreen>
#include <QTest>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Seen {
    bool box = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QRect okOnScreen;
    QRect boxOnScreen;
    QRect screen;
};

} // namespace

// Texts no one should type into a bound box, typed into each of them: every
// one gives the error box quoting it exactly, and nothing changes.
class HostileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;

    Seen Enter(const QString& lower, const QString& upper)
    {
        Seen seen;
        ModalScript script({
            [&](QWidget*) {
            Form2->Edit1->setText(lower);
            Form2->Edit2->setText(upper);
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            seen = {true,
                    box->text(),
                    box->textFormat(),
                    QRect(ok->mapToGlobal(QPoint()), ok->size()),
                    box->frameGeometry(),
                    box->screen()->availableGeometry()};
            ok->click();
        },
            });
        if (script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }) != 0)
            seen.box = false;
        return seen;
    }

private slots:
    void init()
    {
        windows_ = std::make_unique<ProgramWindows>();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup() { windows_.reset(); }

    void quotedExactlyAndNothingChanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold markup") << "<b>x</b>";
        QTest::newRow("image markup") << R"(<img src="file:///x.png">)";
        QTest::newRow("entity") << "&lt;5&gt;";
        QTest::newRow("tab before digits") << "\t12";
        QTest::newRow("tab between digits") << "1\t2";
        QTest::newRow("control characters") << QString::fromUtf8("\x01\x1b[31m5\x7f");
        QTest::newRow("NUL") << QString::fromUtf16(u"1\u00002", 3);
        QTest::newRow("Cyrillic") << QStringLiteral("пять");
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0665\u0660");
        QTest::newRow("right-to-left marks") << QStringLiteral("\u200F5\u200E\u202E12\u202C");
        QTest::newRow("Hebrew and Latin") << QStringLiteral("שלום 5");
        QTest::newRow("CJK digit") << QStringLiteral("五");
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF15\uFF10");
        QTest::newRow("emoji") << QStringLiteral("🎲5🙂");
        QTest::newRow("combining mark") << QStringLiteral("5\u0301");
        QTest::newRow("just above INT32_MAX") << "2147483648";
        QTest::newRow("just below INT32_MIN") << "-2147483649";
        QTest::newRow("2^32") << "4294967296";
        QTest::newRow("nine hex digits") << "$100000000";
        QTest::newRow("33-bit hex") << "$1FFFFFFFF";
        QTest::newRow("twenty digits") << "99999999999999999999";
    }

    void quotedExactlyAndNothingChanges()
    {
        QFETCH(QString, text);
        for (const bool inLower : {true, false}) {
            const Seen seen = inLower ? Enter(text, QStringLiteral("7")) : Enter(QStringLiteral("3"), text);
            QVERIFY2(seen.box, inLower ? "lower box" : "upper box");
            QCOMPARE(seen.text, QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value."));
            QCOMPARE(seen.format, Qt::PlainText);
            QCOMPARE(Form1->LowerBound, 1);
            QCOMPARE(Form1->UpperBound, 10);
            QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
            QCOMPARE((inLower ? Form2->Edit1 : Form2->Edit2)->text(), text);
        }
        // The program goes on.
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QVERIFY(Form1->Label2->text().startsWith(QStringLiteral("A véletlenszámok:   ")));
    }

    void longestTextKeepsTheBoxOnScreen_data()
    {
        QTest::addColumn<QString>("text");
        const int longest = QLineEdit().maxLength();
        QTest::newRow("digits") << QString(longest, u'9');
        QTest::newRow("words") << QStringLiteral("ab ").repeated(longest / 3);
        QTest::newRow("accented") << QString(longest, u'ű');
    }

    void longestTextKeepsTheBoxOnScreen()
    {
        QFETCH(QString, text);
        const Seen seen = Enter(text, QStringLiteral("7"));
        QVERIFY(seen.box);
        QCOMPARE(seen.text, QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value."));
        QVERIFY2(seen.screen.contains(seen.okOnScreen),
                 qPrintable(QStringLiteral("OK at %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(seen.okOnScreen.x())
                                .arg(seen.okOnScreen.y())
                                .arg(seen.okOnScreen.width())
                                .arg(seen.okOnScreen.height())
                                .arg(seen.screen.width())
                                .arg(seen.screen.height())));
        QVERIFY2(seen.screen.contains(seen.boxOnScreen), qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                                                        .arg(seen.boxOnScreen.x())
                                                                        .arg(seen.boxOnScreen.y())
                                                                        .arg(seen.boxOnScreen.width())
                                                                        .arg(seen.boxOnScreen.height())));
        QCOMPARE(Form1->LowerBound, 1);
        QCOMPARE(Form2->Edit1->text(), text);
    }

    // Not a pass/fail check: how long the error box takes to come up for the
    // longest text against a short one, medians of runs taken side by side.
    // VELETLEN_MEASURE=1 hostile_test measureLongestTextBox
    void measureLongestTextBox()
    {
        if (!qEnvironmentVariableIsSet("VELETLEN_MEASURE"))
            QSKIP("a measurement; set VELETLEN_MEASURE=1 to run it");
        const QString longest(QLineEdit().maxLength(), u'9');
        std::vector<qint64> shortRuns, longRuns;
        for (int run = 0; run < 9; ++run) {
            for (const bool isLong : {false, true}) {
                QElapsedTimer clock;
                qint64 shownAfter = -1;
                ModalScript script({
                    [&](QWidget*) {
                    Form2->Edit1->setText(isLong ? longest : QStringLiteral("x"));
                    clock.start();
                    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                    },
                    [&](QWidget* modal) {
                    shownAfter = clock.nsecsElapsed() / 1000;
                    static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
                },
                    });
                QCOMPARE(script.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }), 0);
                (isLong ? longRuns : shortRuns).push_back(shownAfter);
            }
        }
        auto median = [](std::vector<qint64> v) {
            const auto middle = static_cast<std::ptrdiff_t>(v.size() / 2);
            std::nth_element(v.begin(), v.begin() + middle, v.end());
            return v[v.size() / 2];
        };
        std::printf("error box up after (median of %zu, microseconds): short text %lld, %d characters %lld\n",
                    shortRuns.size(), static_cast<long long>(median(shortRuns)), int(longest.size()),
                    static_cast<long long>(median(longRuns)));
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    HostileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hostile_test.moc"
