// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Long runs of the real windows in process: the dialog opened and
// cancelled, changes confirmed, draws, error boxes. The counts are fixed;
// SOAK_SCALE (a divisor, for a quick try) is the only knob.
#include "Application.h"
#include "ModalScript.h"
#include "ProgramWindows.h"
#include "Random.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

int Scaled(int count)
{
    const int scale = qEnvironmentVariableIntValue("SOAK_SCALE");
    return scale > 1 ? count / scale : count;
}

long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : -1;
}

// Independent of the program's draw: the generator's step and its mapping.
struct ExpectedGenerator {
    std::uint32_t state;
    std::int32_t Next(std::int32_t lower, std::int32_t upper)
    {
        state = state * 134775813u + 1u;
        const std::int64_t low = std::min(lower, upper);
        const std::uint64_t width = static_cast<std::uint64_t>(std::max(lower, upper) - low) + 1u;
        return static_cast<std::int32_t>(low + static_cast<std::int64_t>((width * state) >> 32));
    }
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramWindows> windows_;
    long resident_ = 0;
    // Runs in which every step was played, none failed and no window came up
    // that no step was for.
    int played_ = 0;

    // Clicks "Intervallum beállítás" and plays the steps; a zero poll and no
    // wait for activation keep the nested loops quick (the steps set texts
    // and click, no keyboard).
    void Play(std::deque<ModalScript::Step> steps)
    {
        if (ChangeInterval(std::move(steps), std::chrono::milliseconds(0), ModalScript::Activation::DontWait) == 0)
            ++played_;
    }

    void OpenAndCancel(int i)
    {
        Play({[this, i](QWidget*) {
            Form2->Edit1->setText(QString::number(i));
            Form2->Edit2->setText(QStringLiteral("x"));
            if (i % 2)
                QTest::mouseClick(Form2->Button2, Qt::LeftButton);
            else
                Form2->close();
        }});
    }

    void Change(const QString& lower, const QString& upper) { Play({Confirm(lower, upper)}); }

    void ChangeToError(const QString& lower, QString& shown)
    {
        BoxSeen seen;
        Play({Confirm(lower, QStringLiteral("1")), ReadErrorBox(seen)});
        shown = seen.text;
    }

    // Resident memory after the first tenth of a phase, checked at its end.
    template <class Step>
    void Soak(const char* phase, int count, Step step)
    {
        const int warmUp = std::max(1, count / 10);
        for (int i = 0; i < warmUp; ++i)
            step(i);
        const long before = ResidentBytes();
        for (int i = warmUp; i < count; ++i)
            step(i);
        const long growth = ResidentBytes() - before;
        std::printf("soak: %-22s %7d times, resident memory after warm-up grew by %ld KiB\n", phase, count,
                    growth / 1024);
#ifndef SOAK_UNDER_ASAN
        QVERIFY2(growth < 1024L * 1024, phase);
#endif
    }

private slots:
    void initTestCase()
    {
#ifdef SOAK_UNDER_ASAN
        std::printf("soak: AddressSanitizer keeps freed memory in quarantine, so resident memory is not "
                    "checked here; LeakSanitizer checks for leaks at exit\n");
#endif
    }

    // Each phase on windows of its own, as the program starts them.
    void init()
    {
        played_ = 0;
        windows_ = std::make_unique<ProgramWindows>();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void cleanup()
    {
        // Gone before the next phase's are made: one set of windows at a time.
        windows_.reset();
    }

    void openAndCancelTheDialog()
    {
        const int count = Scaled(10000);
        Soak("dialog cancelled", count, [this](int i) { OpenAndCancel(i); });
        QCOMPARE(played_, count);
        QCOMPARE(Form1->LowerBound, 1);
        QCOMPARE(Form1->UpperBound, 10);
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Intervallum: 1..10"));
        QCOMPARE(Form2->Edit1->text(), QString::number(count - 1));
        QVERIFY(!Form2->isVisible());
    }

    void confirmValidChanges()
    {
        const int count = Scaled(10000);
        // Each change differs from the one before: both orders, signs, hex.
        auto lower = [](int i) { return i % 3 ? QString::number(-i) : QStringLiteral("$%1").arg(i, 0, 16); };
        auto upper = [](int i) { return QString::number(i * 7 + 1); };
        Soak("change confirmed", count, [&](int i) { Change(lower(i), upper(i)); });
        QCOMPARE(played_, count);
        const int last = count - 1;
        QCOMPARE(Form1->LowerBound, last % 3 ? -last : last);
        QCOMPARE(Form1->UpperBound, last * 7 + 1);
        QCOMPARE(Form1->Label1->text(),
                 QStringLiteral("Intervallum: ") + lower(last) + QStringLiteral("..") + upper(last));
    }

    void draw()
    {
        // A wide interval, set as the user sets it.
        Change(QStringLiteral("$270f"), QStringLiteral("69994"));
        QCOMPARE(played_, 1);
        QCOMPARE(Form1->LowerBound, 9999);
        const int count = Scaled(100000);
        ExpectedGenerator expected{GeneratorState};
        const std::int32_t low = Form1->LowerBound;
        const std::int32_t high = Form1->UpperBound;
        QString line;
        Soak("draw", count, [&](int) { QTest::mouseClick(Form1->Button2, Qt::LeftButton); });
        for (int i = 0; i < count; ++i) {
            line = kResultPrefix;
            for (int k = 0; k < 5; ++k)
                line += QStringLiteral("  ") + QString::number(expected.Next(low, high));
        }
        QCOMPARE(GeneratorState, expected.state);
        QCOMPARE(Form1->Label2->text(), line);
    }

    void raiseAndDismissTheErrorBox()
    {
        const std::int32_t lower = Form1->LowerBound;
        const std::int32_t upper = Form1->UpperBound;
        const QString label = Form1->Label1->text();
        const int count = Scaled(1000);
        int wrong = 0;
        Soak("error box dismissed", count, [&](int i) {
            const QString text = QStringLiteral("%1x").arg(i);
            QString shown;
            ChangeToError(text, shown);
            if (shown != QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value."))
                ++wrong;
        });
        QCOMPARE(played_, count);
        QCOMPARE(wrong, 0);
        QCOMPARE(Form1->LowerBound, lower);
        QCOMPARE(Form1->UpperBound, upper);
        QCOMPARE(Form1->Label1->text(), label);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(Form1->isEnabled());
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setQuitOnLastWindowClosed(false);
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "soak_test.moc"
