// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandFrameSync.h"

#include <QCoreApplication>
#include <QtGlobal>

// Qt fixed the race in qtwayland eaa7c263 "Fix frame sync related to
// unprotected multithread access" (Qt 6.5.0; 6.4.3 as 551a788f): this file
// goes once the oldest Qt the program is built with is 6.4.3. Built with
// such a Qt it compiles to nothing; run on one, it switches itself off.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && QT_VERSION < QT_VERSION_CHECK(6, 4, 3)

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPlatformSurfaceEvent>
#include <QVersionNumber>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <dlfcn.h>
#include <wayland-client.h>

namespace {

Q_LOGGING_CATEGORY(lcFrameSync, "veletlen.wayland.framesync", QtInfoMsg)

// How long to wait for the answer. A shown window's comes within a frame
// or two, on a loaded machine at times after 90 ms. Once none has come for
// 100 ms Qt takes the window as not shown (minimised, say), and then the
// compositor may not answer at all.
constexpr int kShownWaitMs = 1000;
constexpr int kUnshownWaitMs = 100;

// QtWayland's QWaylandWindow, looked up by name: its headers are private.
// A member function takes the object as its first argument (Itanium C++ ABI).
using FromWlSurface = void* (*)(wl_surface*);
using WaitForFrameSync = bool (*)(void*, int);

class FrameSync : public QObject {
public:
    FrameSync(QCoreApplication* application, FromWlSurface fromWlSurface, WaitForFrameSync waitForFrameSync)
        : QObject(application), fromWlSurface_(fromWlSurface), waitForFrameSync_(waitForFrameSync)
    {
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // visibleChanged(false) comes before the platform window hides or goes.
        if (event->type() == QEvent::PlatformSurface && object->isWindowType()
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            connect(static_cast<QWindow*>(object), &QWindow::visibleChanged, this, &FrameSync::VisibleChanged,
                    Qt::UniqueConnection);
        return false;
    }

private:
    void VisibleChanged(bool visible)
    {
        auto* window = qobject_cast<QWindow*>(sender());
        if (visible || !window || !window->handle())
            return;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
        auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
        void* platformWindow = surface ? fromWlSurface_(surface) : nullptr;
        if (!display || !platformWindow)
            return;
        // The last frame's request may still wait in this end's buffer.
        wl_display_flush(display);
        waitForFrameSync_(platformWindow, window->isExposed() ? kShownWaitMs : kUnshownWaitMs);
    }

    FromWlSurface fromWlSurface_;
    WaitForFrameSync waitForFrameSync_;
};

} // namespace

void SyncWaylandFramesBeforeHiding(QCoreApplication* application)
{
    // Read for the race test alone, which shows Qt's fault with it set
    // (tests/e2e/close_race.py).
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || QLibraryInfo::version() >= QVersionNumber(6, 4, 3)
        || qEnvironmentVariableIsSet("VELETLEN_TEST_NO_FRAME_SYNC"))
        return;
    // The plugin's library, loaded by now; kept loaded as the plugin is.
    void* library = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) {
        qCDebug(lcFrameSync) << "libQt6WaylandClient.so.6 is not loaded: closing windows do not wait for their last "
                                "frame";
        return;
    }
    auto* fromWlSurface = reinterpret_cast<FromWlSurface>(
        dlsym(library, "_ZN15QtWaylandClient14QWaylandWindow13fromWlSurfaceEP10wl_surface"));
    auto* waitForFrameSync =
        reinterpret_cast<WaitForFrameSync>(dlsym(library, "_ZN15QtWaylandClient14QWaylandWindow16waitForFrameSyncEi"));
    if (fromWlSurface && waitForFrameSync)
        application->installEventFilter(new FrameSync(application, fromWlSurface, waitForFrameSync));
    else
        qCDebug(lcFrameSync) << "QWaylandWindow's frame sync not found in libQt6WaylandClient: closing windows do "
                                "not wait for their last frame";
}

#else

void SyncWaylandFramesBeforeHiding(QCoreApplication*)
{
}

#endif
