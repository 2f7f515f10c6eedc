// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandExit.h"

#include "TerminationSignals.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VELETLEN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELETLEN_LEAK_CHECK 1
#endif
#endif
#ifdef VELETLEN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void EndBeforeWaylandTeardown(int code, int signal)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || QLibraryInfo::version() >= QVersionNumber(6, 5))
        return;
#ifdef VELETLEN_LEAK_CHECK
    // Its check at exit is skipped by _Exit: it runs here instead.
    __lsan_do_leak_check();
#endif
    // Nothing of the program's own is left to release; the compositor
    // releases what the connection held when it closes.
    if (signal != 0)
        EndBySignal(signal);
    std::fflush(nullptr);
    std::_Exit(code);
}
