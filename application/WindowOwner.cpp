// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowOwner.h"

#ifdef VELETLEN_X11
#include "X11Desktop.h"
#endif
#ifdef VELETLEN_WAYLAND
#include "WaylandActivation.h"
#endif

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {
QPointer<QWidget> g_mainWindow;
} // namespace

QWidget* MainWindow()
{
    return g_mainWindow;
}

void SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
}

QWidget* OwnerWindow(const QWidget* except)
{
    for (QWidget* candidate : {QApplication::activeWindow(), MainWindow()}) {
        if (candidate && candidate != except && candidate->isVisible())
            return candidate->window();
    }
    return nullptr;
}

void SetTransientOwner(QWidget* window, QWidget* owner)
{
    if (!window->windowHandle())
        (void)window->winId();
    QWindow* handle = window->windowHandle();
    QWindow* ownerHandle = owner ? owner->window()->windowHandle() : nullptr;
    if (handle && handle->transientParent() != ownerHandle)
        handle->setTransientParent(ownerHandle);
}

bool ActivateIfAlive(QWidget* window)
{
    if (!window || !window->isVisible())
        return false;
    const QWindow* handle = window->window()->windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!handle || !handle->handle() || (focus && !focus->handle()))
        return false;
    window->activateWindow();
    return true;
}

void BringModalForward()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (modal->windowState() & Qt::WindowMinimized)
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
#ifdef VELETLEN_WAYLAND
    if (MapAgainIfMinimised(modal->windowHandle()))
        return;
#endif
#ifdef VELETLEN_X11
    // Moved to another workspace, it would block its owner unseen: it comes
    // to the owner's workspace before it is activated.
    if (QWindow* handle = modal->windowHandle()) {
        const QWidget* main = MainWindow();
        const QWindow* owner = handle->transientParent() ? handle->transientParent()
                               : main                    ? main->windowHandle()
                                                         : nullptr;
        MoveToWorkspaceOf(handle, owner);
    }
#endif
    modal->raise();
    // Always asked for: Qt's idea of the focused window lags behind the
    // compositor's, and mutter grants the request only with the serial of a
    // button still held, so one skipped on a press is lost for good.
    ActivateIfAlive(modal);
}
