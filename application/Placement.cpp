// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Placement.h"

#include "WindowOwner.h"

#ifdef VELETLEN_X11
#include "X11Desktop.h"
#endif

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

constexpr const char* kFittedFrom = "veletlenFittedFrom";
constexpr const char* kFittedTo = "veletlenFittedTo";

QMargins KnownFrame(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Its own frame once the window manager has told it; until then the main
// window's, from the same window manager.
QMargins Frame(const QWidget* window)
{
    const QWidget* main = MainWindow();
    return FrameMargins(window, main && main != window && main->isVisible() ? main : nullptr);
}

// The window manager frames a window after it is mapped, with a frame that
// may not be the one assumed: the first event after that fits it again.
class FitOnceFramed : public QObject {
public:
    static constexpr const char* kName = "veletlenFitOnceFramed";

    explicit FitOnceFramed(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QLatin1StringView(kName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            // Framed and shown: before it is shown its place is not final
            // (reparented into its frame, it may be at the frame's origin).
            if (KnownFrame(window_).isNull() || !window_->windowHandle() || !window_->windowHandle()->isExposed())
                return false;
            Done();
            PlaceOnScreen(window_);
            return false;
        case QEvent::Hide:
            Done();
            return false;
        default:
            return false;
        }
    }

private:
    void Done()
    {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
};

// Where a window is fitted from: where it is or, still where it was last
// fitted to, where it was before that (its designed place, or where the
// user left it), so that back on a screen with room for it, it is there
// again.
QPoint FitFrom(const QWidget* window)
{
    const QPoint at = window->pos();
    const QVariant from = window->property(kFittedFrom);
    return window->property(kFittedTo).toPoint() == at && from.isValid() ? from.toPoint() : at;
}

void FitOnScreen(QWidget* window, QPoint from)
{
    const QRect area = ScreenArea(window);
    if (!window->isWindow() || area.isEmpty())
        return;
    // pos() is where the frame's corner is, or is to be.
    const QPoint place = FitInto(QRect(from, window->size().grownBy(Frame(window))), area);
    if (place != window->pos())
        MoveFrame(window, place);
    window->setProperty(kFittedFrom, from);
    window->setProperty(kFittedTo, place);
    if (KnownFrame(window).isNull()
        && !window->findChild<QObject*>(QLatin1StringView(FitOnceFramed::kName), Qt::FindDirectChildrenOnly))
        new FitOnceFramed(window);
}

// A monitor unplugged, or one whose free area changed, leaves windows where
// nothing shows them: every window shown is placed again, the main window
// first, as it decides where the others go. Each goes from where it would
// have before the change, taken at once: a window manager may move windows
// on its own meanwhile, and that is no place the user chose. Not on each
// change of a window's own screen: that comes as the user drags it across
// monitors.
void RefitShownWindows()
{
    std::vector<std::pair<QPointer<QWidget>, QPoint>> windows;
    QWidget* main = MainWindow();
    if (main && main->isVisible())
        windows.emplace_back(main, FitFrom(main));
    const auto all = QApplication::topLevelWidgets();
    for (QWidget* window : all) {
        const Qt::WindowType type = window->windowType();
        if (window != main && window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows.emplace_back(window, FitFrom(window));
    }
    const auto fit = [windows] {
        for (const auto& [window, from] : windows) {
            if (window && window->isVisible())
                FitOnScreen(window, from);
        }
    };
    // Once Qt has moved the windows of a screen that went to another one.
    QMetaObject::invokeMethod(qApp, fit, Qt::QueuedConnection);
}

void RefitWhenScreensChange()
{
    const auto watch = [](const QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, &RefitShownWindows);
    };
    for (const QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, watch);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, &RefitShownWindows);
}

class PlaceWhenShown : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window coming back from being minimised is shown again by the
        // window system: it stays where it was.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType())
            PlaceOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QMargins FrameMargins(const QWidget* window, const QWidget* like)
{
    const QMargins own = KnownFrame(window);
    return own.isNull() && like ? KnownFrame(like) : own;
}

QPoint FitInto(const QRect& frame, const QRect& area)
{
    const auto along = [](int start, int length, int areaStart, int areaLength) {
        if (length >= areaLength || start < areaStart)
            return areaStart;
        return start + length > areaStart + areaLength ? areaStart + areaLength - length : start;
    };
    return {along(frame.x(), frame.width(), area.x(), area.width()),
            along(frame.y(), frame.height(), area.y(), area.height())};
}

QScreen* ProgramScreen(const QWidget* window)
{
    const QWidget* main = MainWindow();
    if (main && main->isVisible())
        return main->screen();
    if (window->isVisible())
        return window->screen();
    QScreen* under = QGuiApplication::screenAt(QRect(window->pos(), window->size()).center());
    return under ? under : QGuiApplication::primaryScreen();
}

QRect ScreenArea(const QWidget* window)
{
    const QScreen* screen = ProgramScreen(window);
    if (!screen)
        return {};
    QRect area = screen->availableGeometry();
    if (area.isEmpty())
        area = screen->geometry();
#ifdef VELETLEN_X11
    // No output shows the root window: the root is all there is.
    if (area.isEmpty()) {
        const QWidget* main = MainWindow();
        area = RootWindowArea(window->windowHandle() ? window->windowHandle() : main ? main->windowHandle() : nullptr);
    }
#endif
    return area;
}

QSize RoomOnScreen(const QWidget* window)
{
    const QRect area = ScreenArea(window);
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return area.size().shrunkBy(Frame(window));
}

void MoveFrame(QWidget* window, QPoint corner)
{
    window->move(corner);
    // Made but not framed yet, move() placed its inside there: the window
    // system is told that is where the frame's corner goes, as for a window
    // moved before it was made.
    if (QWindow* handle = window->windowHandle(); handle && KnownFrame(window).isNull())
        handle->setFramePosition(corner);
}

void PlaceOnScreen(QWidget* window)
{
    FitOnScreen(window, FitFrom(window));
}

void PlaceOnScreenWhenShown(QWidget* window)
{
    static const bool watching = (RefitWhenScreensChange(), true);
    (void)watching;
    window->installEventFilter(new PlaceWhenShown(window));
}
