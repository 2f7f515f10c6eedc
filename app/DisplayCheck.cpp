// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DisplayCheck.h"

#ifdef VELETLEN_WAYLAND
#include "WaylandSeat.h"
#endif

#include <QString>
#include <QStringList>
#include <qpa/qplatformintegrationfactory_p.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kNoDisplay =
    "veletlen: grafikus megjelenítő szükséges, de nem érhető el (DISPLAY vagy WAYLAND_DISPLAY).\n";
constexpr const char* kNoWaylandPlugin =
    "veletlen: a WAYLAND_DISPLAY be van állítva, de hiányzik a Qt Wayland platformbővítménye "
    "(Debian-csomag: qt6-wayland); telepítse, vagy adjon meg egy DISPLAY-t.\n";

bool HasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// A compositor named but no Wayland plugin to reach it: say what is missing
// rather than that there is no display. Qt's own list of the plugins it
// finds decides, wherever they were looked for.
bool WaylandPluginMissing()
{
    if (!HasEnv("WAYLAND_DISPLAY"))
        return false;
    const QStringList keys =
        QPlatformIntegrationFactory::keys(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH")));
    return !keys.contains(QStringLiteral("wayland"), Qt::CaseInsensitive);
}

} // namespace

bool DisplayNamed()
{
#ifdef Q_OS_WIN
    // Windows always has its desktop: there is nothing to name.
    return true;
#else
    if (HasEnv("QT_QPA_PLATFORM") || HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY"))
        return true;
    std::fputs(kNoDisplay, stderr);
    return false;
#endif
}

void AvoidBrokenInputMethod()
{
#ifdef VELETLEN_WAYLAND
    // Wayland compositors without an input seat (headless ones) crash Qt
    // 6.4's text-input support as soon as a line edit paints. With no seat
    // there is no keyboard and so no input method to lose: only then is it
    // left out. Seen with Qt 6.4.2; no later release is known here to fix it.
    // This and WaylandSeat.cpp can go once e2e.wayland.no_seat passes without
    // them on the Qt the program is built with.
    if (WaylandWithoutSeat())
        qputenv("QT_IM_MODULE", "none");
#endif
}

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(WaylandPluginMissing() ? kNoWaylandPlugin : kNoDisplay, stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}
