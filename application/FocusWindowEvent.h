// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

class QWindow;

// The window system's word that a window now has the keyboard focus (it
// was activated). Qt 6.7 renamed it in its private interface: the
// ActivatedWindow event and handleWindowActivated became FocusWindow and
// handleFocusWindowChanged, with the same meaning.
namespace FocusWindowEvent {

#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
inline constexpr auto kType = QWindowSystemInterfacePrivate::FocusWindow;
using Event = QWindowSystemInterfacePrivate::FocusWindowEvent;
inline QWindow* WindowOf(const Event* event)
{
    return event->focused;
}
#else
inline constexpr auto kType = QWindowSystemInterfacePrivate::ActivatedWindow;
using Event = QWindowSystemInterfacePrivate::ActivatedWindowEvent;
inline QWindow* WindowOf(const Event* event)
{
    return event->activated;
}
#endif

// Reports `window` activated, as the platform plugin would.
template <typename Delivery = QWindowSystemInterface::DefaultDelivery>
void Report(QWindow* window, Qt::FocusReason reason)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QWindowSystemInterface::handleFocusWindowChanged<Delivery>(window, reason);
#else
    QWindowSystemInterface::handleWindowActivated<Delivery>(window, reason);
#endif
}

} // namespace FocusWindowEvent
