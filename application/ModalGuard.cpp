// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ModalGuard.h"

#include "FocusWindowEvent.h"
#include "WindowOwner.h"

#ifdef VELETLEN_WAYLAND
#include "WaylandActivation.h"
#endif

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>

namespace {

using Event = QWindowSystemInterfacePrivate;

// The modal window that blocks `window`, if any.
QWindow* BlockerOf(QWindow* window)
{
    QWindow* blocker = nullptr;
    if (!window || !QGuiApplicationPrivate::instance()->isWindowBlocked(window, &blocker))
        return nullptr;
    return blocker;
}

} // namespace

ModalGuard::ModalGuard()
{
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
}

ModalGuard::~ModalGuard()
{
    QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this);
}

bool ModalGuard::sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
{
    switch (event->type) {
    case Event::Close:
        if (BlockerOf(static_cast<Event::CloseEvent*>(event)->window)) {
            // As X11 does: the blocked window stays; the user is shown why.
            event->eventAccepted = false;
            BringModalForward();
            return true;
        }
        break;
    case Event::Mouse: {
        auto* mouse = static_cast<Event::MouseEvent*>(event);
        if (mouse->buttonType == QEvent::MouseButtonPress && BlockerOf(mouse->window))
            BringModalForward();
        break;
    }
    case Event::Key: {
        // A desktop that gave the keyboard to the blocked window (on a click
        // there) and refuses to give it back: what the user types still goes
        // where it can be used.
        auto* key = static_cast<Event::KeyEvent*>(event);
        if (QWindow* blocker = BlockerOf(key->window)) {
            if (key->keyType == QEvent::KeyPress)
                BringModalForward();
            key->window = blocker;
        }
        break;
    }
    case FocusWindowEvent::kType:
    case Event::WindowStateChanged: {
        // Activated or restored by the task bar, Alt+Tab or a click: once Qt
        // has taken the change in, the modal window follows it to the front.
        auto* state =
            event->type == Event::WindowStateChanged ? static_cast<Event::WindowStateChangedEvent*>(event) : nullptr;
        const QPointer<QWindow> window =
            state ? state->window.data() : FocusWindowEvent::WindowOf(static_cast<FocusWindowEvent::Event*>(event));
#ifdef VELETLEN_WAYLAND
        if (!state)
            NoteWaylandFocus(window);
        else if (window)
            NoteWaylandWindowState(window, window->windowStates() & Qt::WindowMinimized,
                                   state->newState & Qt::WindowMinimized);
#endif
        // Qt 6.8's Wayland plugin reports a window's states on every
        // configure, changed or not (as when the main window loses the
        // keyboard to the dialog): that is no restore.
        if ((!state || state->newState != state->oldState) && BlockerOf(window)) {
            const bool handled = QWindowSystemEventHandler::sendEvent(event);
            if (window && !(window->windowStates() & Qt::WindowMinimized))
                QMetaObject::invokeMethod(QCoreApplication::instance(), &BringModalForward, Qt::QueuedConnection);
            return handled;
        }
        break;
    }
    default:
        break;
    }
    return QWindowSystemEventHandler::sendEvent(event);
}
