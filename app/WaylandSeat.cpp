// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandSeat.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <wayland-client.h>

bool WaylandWithoutSeat()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = platform.isEmpty() ? !qgetenv("WAYLAND_DISPLAY").isEmpty() : platform.startsWith("wayland");
    if (!wayland || !qgetenv("QT_IM_MODULE").isEmpty())
        return false;
    // A connection handed over by the compositor (WAYLAND_SOCKET) is one:
    // asking on it would take it from Qt, and libwayland clears the
    // variable. A compositor that starts clients itself is taken to have
    // a seat.
    if (!qgetenv("WAYLAND_SOCKET").isEmpty())
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool seat = false;
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
                if (std::strcmp(interface, wl_seat_interface.name) == 0)
                    *static_cast<bool*>(data) = true;
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && !seat;
}

bool WaylandCompositorAnswers()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answered;
}
