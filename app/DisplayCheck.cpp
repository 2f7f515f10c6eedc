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

constexpr const char* kNoDisplay = "veletlen: grafikus megjelenítő szükséges, de nincs megadva "
                                   "(sem a DISPLAY, sem a WAYLAND_DISPLAY nincs beállítva).\n";

// How Qt's fatal message begins when no platform plugin would start: it says
// nothing the program's own line does not say better.
constexpr QLatin1StringView kQtNoPlatform("This application failed to start because no Qt platform plugin");

bool HasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The platform plugins Qt finds, wherever it looked for them.
QStringList PlatformPlugins()
{
    QStringList keys = QPlatformIntegrationFactory::keys(Env("QT_QPA_PLATFORM_PLUGIN_PATH"));
    keys.sort();
    return keys;
}

QString WaylandUnreachable()
{
    return HasEnv("WAYLAND_DISPLAY")
               ? QStringLiteral("a Wayland-kompozitor (WAYLAND_DISPLAY=%1) nem érhető el").arg(Env("WAYLAND_DISPLAY"))
               : QStringLiteral("a Wayland-kompozitor (wayland-0; a WAYLAND_DISPLAY nincs beállítva) nem érhető el");
}

QString XUnreachable()
{
    return HasEnv("DISPLAY") ? QStringLiteral("az X-kiszolgáló (DISPLAY=%1) nem érhető el").arg(Env("DISPLAY"))
                             : QStringLiteral("nincs megadva X-kiszolgáló (a DISPLAY nincs beállítva)");
}

// Why one platform that QT_QPA_PLATFORM asks for ("name" or "name:options")
// did not start.
QString PlatformFailure(const QString& platform, const QStringList& plugins)
{
    const QString name = platform.section(u':', 0, 0).trimmed();
    if (!plugins.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("a QT_QPA_PLATFORM-ban kért „%1” platformbővítmény nem létezik (elérhetők: %2)")
            .arg(name, plugins.join(QStringLiteral(", ")));
    if (name.startsWith(QStringLiteral("wayland"), Qt::CaseInsensitive))
        return WaylandUnreachable();
    if (name.compare(QStringLiteral("xcb"), Qt::CaseInsensitive) == 0)
        return XUnreachable();
    return QStringLiteral("a QT_QPA_PLATFORM-ban kért „%1” platformbővítmény nem indult el").arg(name);
}

// One line on why no platform started: each platform Qt tried, and why not.
QString StartupFailure()
{
    const QStringList plugins = PlatformPlugins();
    QStringList causes;
    const QString asked = Env("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        for (const QString& platform : asked.split(u';', Qt::SkipEmptyParts))
            causes << PlatformFailure(platform, plugins);
    } else {
        // Qt's own choice: Wayland where a compositor is named, then X.
        if (HasEnv("WAYLAND_DISPLAY"))
            causes << (plugins.contains(QStringLiteral("wayland"), Qt::CaseInsensitive)
                           ? WaylandUnreachable()
                           : QStringLiteral("a WAYLAND_DISPLAY be van állítva, de hiányzik a Qt Wayland "
                                            "platformbővítménye (Debian-csomag: qt6-wayland); telepítse, vagy "
                                            "adjon meg egy DISPLAY-t"));
        if (HasEnv("DISPLAY") || causes.isEmpty())
            causes << XUnreachable();
    }
    causes.removeDuplicates();
    return QStringLiteral("veletlen: ") + causes.join(QStringLiteral("; ")) + QStringLiteral(".\n");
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
        // A plugin's own reason for giving up (eglfs: "Could not find DRM
        // device!") says more than the program can; Qt's general one does not.
        if (!message.startsWith(kQtNoPlatform))
            std::fprintf(stderr, "%s\n", qUtf8Printable(message.section(u'\n', 0, 0)));
        std::fputs(qUtf8Printable(StartupFailure()), stderr);
        std::_Exit(EXIT_FAILURE);
    }
    // The plugin loader's and the platforms' own reports (could not load,
    // could not connect): the line above names the cause instead.
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}
