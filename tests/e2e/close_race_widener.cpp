// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Loaded into the program (LD_PRELOAD) by close_race.py: widens the window
// in which Qt 6.4.2's Wayland plugin, closing a window on the GUI thread,
// frees a frame callback that its frame-event thread is still handling. That
// thread's own wl_callback_destroy, in the callback's handler, is held back
// for 20 ms, as a busy machine may hold it (3 ms shows it too,
// but too seldom for a test of some ten closes).

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>

extern "C" void wl_proxy_destroy(wl_proxy* proxy)
{
    using Destroy = void (*)(wl_proxy*);
    static const auto real = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    if (gettid() != getpid() && std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    real(proxy);
}
