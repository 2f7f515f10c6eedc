// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "Dispatch.h"
#include "Exception.h"
#include "FormLoader.h"
#include "ModalScript.h"
#include "Placement.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

QByteArray Description(const char* rootClass, const QByteArray& rootProperties, const QByteArray& children)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><widget class=")") + rootClass
           + R"(" name="Probe">)" + rootProperties + children + "</widget></ui>";
}

QByteArray Button(const char* name, const QByteArray& properties)
{
    return QByteArray(R"(<widget class="QPushButton" name=")") + name + R"(">)" + properties + "</widget>";
}

QByteArray Dynamic(const char* name, const char* type, const char* value)
{
    return QByteArray(R"(<property name=")") + name + R"(" stdset="0"><)" + type + ">" + value + "</" + type
           + "></property>";
}

// A window whose handlers are slots, as the program's windows have them.
class Probe : public QDialog {
    Q_OBJECT
public:
    int clicks = 0;
    int created = 0;

    FormHandler Load(const QByteArray& description)
    {
        QBuffer buffer;
        buffer.setData(description);
        buffer.open(QIODevice::ReadOnly);
        return LoadForm(this, buffer);
    }

    Q_SLOT void Click() { ++clicks; }
    Q_SLOT void Create() { ++created; }
    Q_SLOT void Fail() { throw EConvertError("'q' is not a valid integer value"); }
    Q_SLOT void Take(int count) { clicks += count; }
};

// The width in device pixels of what `text` in `font` puts on a device of
// that pixel ratio, drawn with nothing to cut it.
int InkWidth(const QString& text, const QFont& font, qreal ratio)
{
    const QFontMetrics metrics(font);
    const QSize room(metrics.horizontalAdvance(text) + 4 * metrics.height(), 2 * metrics.height());
    QImage image(room * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(2 * metrics.height(), metrics.height() + metrics.ascent() / 2.0), text);
    }
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < left ? 0 : right - left + 1;
}

QString LoadError(const QByteArray& description)
{
    Probe probe;
    try {
        (void)probe.Load(description);
    } catch (const FormDescriptionError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

    // What the process had mapped before any test ran.
    QByteArray mappedAtStart_;

private slots:
    void initTestCase()
    {
        // Before any test, one of which may load an image-format plugin: the
        // icon set and drawn at each of its sizes.
        const QIcon icon = QApplication::windowIcon();
        for (const QSize size : icon.availableSizes())
            (void)icon.pixmap(size);
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            mappedAtStart_ = maps.readAll();
    }

    void iconShowsEverySizeAsRenderedWithoutImagePlugins()
    {
#ifndef Q_OS_WIN
        // Windows' Qt is linked in statically: it has no plugins to load.
        QVERIFY(!mappedAtStart_.isEmpty());
        QVERIFY2(!mappedAtStart_.contains("/plugins/imageformats/"), "the icon loaded an image-format plugin");
#endif

        const QIcon icon = QApplication::windowIcon();
        const QStringList pictures = QDir(QStringLiteral(":/MAINICON")).entryList(QDir::Files);
        QVERIFY(!pictures.isEmpty());
        QList<QSize> sizes;
        for (const QString& picture : pictures) {
            const QImage rendered =
                QImage(QStringLiteral(":/MAINICON/") + picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!rendered.isNull(), qPrintable(picture));
            sizes.append(rendered.size());
            QCOMPARE(icon.pixmap(rendered.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     rendered);
        }
        QList<QSize> available = icon.availableSizes();
        const auto byWidth = [](QSize a, QSize b) { return a.width() < b.width(); };
        std::ranges::sort(sizes, byWidth);
        std::ranges::sort(available, byWidth);
        QCOMPARE(available, sizes);
    }

    // Every caption of the windows, drawn at the screen's resolution in the
    // face its font resolves to, fits the room its control gives it. On
    // Windows that face is an outline face with every letter of it: the
    // designed "MS Sans Serif" is a bitmap face there, without the sizes
    // nor ő and ű. Elsewhere the font stays as designed. The Windows check
    // runs this at 96, 144 and 192 dpi, naming it in VELETLEN_EXPECTED_DPI.
    void captionsAreDrawnWhole()
    {
        const ProgramWindows windows;
        Form1->show();
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        const QByteArray dpi = qgetenv("VELETLEN_EXPECTED_DPI");
        if (!dpi.isEmpty()) {
            const QScreen* screen = Form1->screen();
            QCOMPARE(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()), dpi.toInt());
        }
        int captions = 0;
        for (QWidget* form : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
            for (QWidget* control : form->findChildren<QWidget*>()) {
                auto* label = qobject_cast<QLabel*>(control);
                auto* button = qobject_cast<QPushButton*>(control);
                if ((!label && !button) || !control->isVisibleTo(form))
                    continue;
                const QString text = label ? label->text() : button->text();
                QRect room = control->contentsRect();
                if (button) {
                    QStyleOptionButton option;
                    option.initFrom(button);
                    option.text = text;
                    room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                }
                const QString what = QStringLiteral("%1 \"%2\"").arg(control->objectName(), text);
                const qreal ratio = control->devicePixelRatioF();
                const int ink = InkWidth(text, control->font(), ratio);
                QVERIFY2(ink > 0, qPrintable(what));
                QVERIFY2(ink <= qFloor(room.width() * ratio),
                         qPrintable(QStringLiteral("%1: %2 device pixels of text in %3")
                                        .arg(what)
                                        .arg(ink)
                                        .arg(qFloor(room.width() * ratio))));
#ifdef Q_OS_WIN
                const QRawFont face = QRawFont::fromFont(control->font());
                QVERIFY2(QFontDatabase::isSmoothlyScalable(face.familyName()), qPrintable(what + face.familyName()));
                for (const QChar letter : text)
                    QVERIFY2(letter.isSpace() || face.supportsCharacter(letter),
                             qPrintable(QStringLiteral("%1: %2 has no %3").arg(what, face.familyName(), letter)));
#else
                QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
#endif
                ++captions;
            }
        }
        // Four labels and five buttons.
        QCOMPARE(captions, 9);
    }

    void programTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed") << "/usr/bin/veletlen"
                                   << "Veletlen";
        QTest::newRow("Windows") << "C:\\PROGRAMS\\TOOLKIT.EXE"
                                 << "Toolkit";
        QTest::newRow("two dots") << "/opt/My.Tool.bin"
                                  << "My";
        QTest::newRow("accented") << "/x/ÁRVÍZ"
                                  << "Árvíz";
        QTest::newRow("bare") << "veletlen"
                              << "Veletlen";
    }

    void programTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ProgramTitle(path), title);
    }

    // Where a window's frame goes on a screen's free area: its own place
    // where it fits, else the least distance in along each axis, else (too
    // big) the area's top-left corner.
    void frameFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("corner");
        const QRect screen(0, 0, 800, 600);
        const QRect secondMonitor(1024, 0, 1024, 768);
        QTest::newRow("fits") << QRect(303, 192, 394, 325) << screen << QPoint(303, 192);
        QTest::newRow("touches both far edges") << QRect(147, 84, 653, 516) << screen << QPoint(147, 84);
        QTest::newRow("past the right and the bottom") << QRect(200, 116, 653, 516) << screen << QPoint(147, 84);
        QTest::newRow("past the left and the top") << QRect(-30, -5, 394, 325) << screen << QPoint(0, 0);
        QTest::newRow("wider than the screen") << QRect(200, 50, 900, 300) << screen << QPoint(0, 50);
        QTest::newRow("taller than the screen") << QRect(100, 116, 300, 700) << screen << QPoint(100, 0);
        QTest::newRow("larger than the screen") << QRect(200, 116, 653, 516) << QRect(0, 0, 640, 480) << QPoint(0, 0);
        QTest::newRow("as large as the screen") << QRect(5, 5, 800, 600) << screen << QPoint(0, 0);
        QTest::newRow("on the other monitor") << QRect(303, 192, 394, 325) << secondMonitor << QPoint(1024, 192);
        QTest::newRow("past that monitor's right") << QRect(1900, 700, 394, 325) << secondMonitor << QPoint(1654, 443);
        QTest::newRow("below a top panel") << QRect(200, 10, 394, 325) << QRect(0, 32, 800, 568) << QPoint(200, 32);
    }

    void frameFitsTheScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, corner);
        QCOMPARE(FitInto(frame, area), corner);
    }

    void descriptionBuildsIntoTheWindowItself()
    {
        Probe probe;
        const FormHandler onCreate = probe.Load(Description(
            "QDialog",
            R"(<property name="windowTitle"><string>Próba</string></property>)"
            R"(<property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>)"
                + Dynamic("Left", "number", "40") + Dynamic("Top", "number", "50")
                + Dynamic("OnCreate", "string", "Create"),
            Button("Go", Dynamic("OnClick", "string", "Click"))
                + Button("Yes", Dynamic("ModalResult", "number", "7"))));
        QCOMPARE(probe.windowTitle(), QStringLiteral("Próba"));
        QCOMPARE(probe.pos(), QPoint(40, 50));
        QCOMPARE(probe.size(), QSize(300, 200));
        QCOMPARE(probe.created, 0);
        QVERIFY(onCreate);
        onCreate();
        QCOMPARE(probe.created, 1);

        auto* go = FindControl<QPushButton>(&probe, "Go");
        QCOMPARE(go->parentWidget(), &probe);
        go->click();
        QCOMPARE(probe.clicks, 1);
        // Enter presses the focused button too.
        probe.show();
        go->setFocus();
        QTest::keyClick(go, Qt::Key_Return);
        QCOMPARE(probe.clicks, 2);

        FindControl<QPushButton>(&probe, "Yes")->click();
        QCOMPARE(probe.result(), 7);
    }

    void faultyDescriptionIsAClearError_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown handler") << Description("QDialog", {},
                                                        Button("Go", Dynamic("OnClick", "string", "Clik")))
                                         << "Go.OnClick names Clik";
        QTest::newRow("unknown OnCreate")
            << Description("QDialog", Dynamic("OnCreate", "string", "Make"), {}) << "OnCreate names Make";
        // Only the window's own slots without arguments are handlers.
        QTest::newRow("slot with arguments")
            << Description("QDialog", {}, Button("Go", Dynamic("OnClick", "string", "Take")))
            << "Go.OnClick names Take";
        QTest::newRow("slot of Qt's classes")
            << Description("QDialog", {}, Button("Go", Dynamic("OnClick", "string", "close")))
            << "Go.OnClick names close";
        QTest::newRow("wrong window class")
            << Description("QMainWindow", {}, {})
            << "Probe: cannot build the window: the description:1: <widget class=\"QMainWindow\" name=\"Probe\">: "
               "the description is for a QMainWindow, not a Probe";
        QTest::newRow("not a description") << QByteArray("<nonsense/>") << "cannot build the window";
    }

    void faultyDescriptionIsAClearError()
    {
        QFETCH(QByteArray, description);
        QFETCH(QString, says);
        const QString error = LoadError(description);
        QVERIFY2(error.contains(says), qPrintable(error));
    }

    void missingControlIsAClearError()
    {
        Probe probe;
        (void)probe.Load(Description("QDialog", {}, {}));
        QVERIFY_THROWS_EXCEPTION(FormDescriptionError, FindControl<QLabel>(&probe, "Label1"));
    }

    void missingResourceIsAClearError()
    {
        Probe probe;
        QVERIFY_THROWS_EXCEPTION(FormDescriptionError, (void)LoadForm(&probe, QStringLiteral(":/forms/NOSUCH.ui")));
    }

    void handlerErrorBecomesAnErrorBox()
    {
        Probe probe;
        (void)probe.Load(Description("QDialog", {}, Button("Go", Dynamic("OnClick", "string", "Fail"))));
        probe.show();
        QString shown;
        QString caption;
        ModalScript script({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->text();
            caption = box->windowTitle();
            box->accept();
        }});
        QCOMPARE(script.Run([&] { FindControl<QPushButton>(&probe, "Go")->click(); }), 0);
        QCOMPARE(shown, QStringLiteral("'q' is not a valid integer value."));
        QCOMPARE(caption, ApplicationTitle());
        QCOMPARE(caption, QStringLiteral("Frame_test"));
    }

    void fullStopIsAlwaysAppended_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Baj"
                               << "Baj.";
        QTest::newRow("ends in a full stop") << "Baj."
                                             << "Baj..";
        QTest::newRow("markup") << "<i>Baj</i>"
                                << "<i>Baj</i>.";
        QTest::newRow("empty") << ""
                               << ".";
    }

    void fullStopIsAlwaysAppended()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        ModalScript script({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            format = box->textFormat();
            box->accept();
        }});
        QCOMPARE(script.Run([&] { ShowErrorBox(Exception(message.toStdString())); }), 0);
        QCOMPARE(text, shown);
        QCOMPARE(format, Qt::PlainText);
    }

    void errorBoxGivesActivationBack()
    {
        Probe probe;
        (void)probe.Load(Description("QDialog", {}, {}));
        probe.show();
        QVERIFY(QTest::qWaitForWindowActive(&probe));
        ModalScript script({[](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); }});
        QCOMPARE(script.Run([] { ShowErrorBox(std::runtime_error("x")); }), 0);
        QTRY_COMPARE(QApplication::activeWindow(), &probe);
    }

    void errorOutsideAHandlerStillBecomesAnErrorBox()
    {
        // The application object's last resort, for an error raised by code
        // that no handler dispatch wraps.
        class Thrower : public QObject {
        public:
            bool event(QEvent* event) override
            {
                if (event->type() == QEvent::User)
                    throw std::runtime_error("Váratlan hiba");
                return QObject::event(event);
            }
        } thrower;
        QString shown;
        ModalScript script({[&](QWidget* modal) {
            shown = static_cast<QMessageBox*>(modal)->text();
            static_cast<QMessageBox*>(modal)->accept();
        }});
        QEvent event(QEvent::User);
        QCOMPARE(script.Run([&] { QCoreApplication::sendEvent(&thrower, &event); }), 0);
        QCOMPARE(shown, QStringLiteral("Váratlan hiba."));
    }

    void qtTextsAreHungarian()
    {
        // Debian's qt6-translations-l10n is in the package list.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Másolás"));
    }

    void formsLoadNoDesignerPlugins()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows' Qt is linked in statically and has no plugins; /proc/self/maps is Linux's");
#endif
        TForm1 form1;
        TForm2 form2;
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY2(!mapped.contains("/plugins/designer/"), "a Qt Designer plugin was loaded");
        QVERIFY(!mapped.contains("Quick"));
        // The program reads its descriptions itself: no Qt UI Tools, and so
        // none of the Qt OpenGL libraries that come with it.
        QVERIFY2(!mapped.contains("libQt6UiTools"), "Qt UI Tools is mapped");
        QVERIFY2(!mapped.contains("libQt6OpenGL"), "a Qt OpenGL library is mapped");
    }

    void errorBoxIsOwnedByAndCentredOnTheMainWindow()
    {
        const ProgramWindows windows;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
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
        const ProgramWindows windows;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        BoxSeen seen;
        QCOMPARE(ChangeInterval({Confirm(text, QStringLiteral("7")), ReadErrorBox(seen)}), 0);
        QVERIFY(seen.shown);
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
    // VELETLEN_MEASURE=1 frame_test measureLongestTextBox
    void measureLongestTextBox()
    {
        if (!qEnvironmentVariableIsSet("VELETLEN_MEASURE"))
            QSKIP("a measurement; set VELETLEN_MEASURE=1 to run it");
        const ProgramWindows windows;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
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
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
