// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandExit.h"

#include "TerminationSignals.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>

void EndBeforeWaylandTeardown(int code, int signal)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || QLibraryInfo::version() >= QVersionNumber(6, 5))
        return;
    // Nothing of the program's own is left to release; the compositor
    // releases what the connection held when it closes.
    EndAtOnce(code, signal);
}
