// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DisplayCheck.h"

#ifdef VELETLEN_WAYLAND
#include "WaylandSeat.h"
#endif

#include <QString>
#include <QStringList>
#include <qpa/qplatformintegrationfactory_p.h>

#ifdef VELETLEN_XCB
#include <xcb/xcb.h>
#endif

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

// A connection the compositor handed over as it started the program
// (WAYLAND_SOCKET), as the program found it: libwayland clears the variable
// once it has taken the connection up.
bool g_handedOver = false;
// Whether the program chose Wayland for it, QT_QPA_PLATFORM being empty.
bool g_waylandChosen = false;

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

QString Compositor()
{
    if (g_handedOver)
        return QStringLiteral("a Wayland-kompozitor (a WAYLAND_SOCKET-ben átadott kapcsolat)");
    return HasEnv("WAYLAND_DISPLAY")
               ? QStringLiteral("a Wayland-kompozitor (WAYLAND_DISPLAY=%1)").arg(Env("WAYLAND_DISPLAY"))
               : QStringLiteral("a Wayland-kompozitor (wayland-0; a WAYLAND_DISPLAY nincs beállítva)");
}

// The display answers, so the plugin itself failed: a library of its own
// that does not load, too little address space. Qt names the cause only
// when asked.
QString PluginFailedThough(const QString& display, const QString& plugin)
{
    return QStringLiteral("%1 elérhető, de a Qt „%2” platformbővítménye nem indult el (az okát "
                          "QT_DEBUG_PLUGINS=1 mellett a Qt kiírja)")
        .arg(display, plugin);
}

bool CompositorAnswers()
{
#ifdef VELETLEN_WAYLAND
    // Qt took the handed-over connection up and failed on it; asking again
    // would reach some other compositor.
    if (g_handedOver && !HasEnv("WAYLAND_SOCKET"))
        return false;
    return WaylandCompositorAnswers();
#else
    return false;
#endif
}

bool XServerAnswers()
{
#ifdef VELETLEN_XCB
    // As Qt's plugin connects: DISPLAY, and XAUTHORITY for the key.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answered;
#else
    return false;
#endif
}

// Why the Wayland plugin `plugin` did not start; `reached` is set when the
// compositor answers.
QString WaylandFailure(const QString& plugin, bool& reached)
{
    if (CompositorAnswers()) {
        reached = true;
        return PluginFailedThough(Compositor(), plugin);
    }
    return Compositor() + QStringLiteral(" nem érhető el");
}

// The same for the X plugin.
QString XFailure(const QString& plugin, bool& reached)
{
    if (!HasEnv("DISPLAY"))
        return QStringLiteral("nincs megadva X-kiszolgáló (a DISPLAY nincs beállítva)");
    const QString server = QStringLiteral("az X-kiszolgáló (DISPLAY=%1)").arg(Env("DISPLAY"));
    if (XServerAnswers()) {
        reached = true;
        return PluginFailedThough(server, plugin);
    }
    return server + QStringLiteral(" nem érhető el");
}

// Why one platform that QT_QPA_PLATFORM asks for ("name" or "name:options")
// did not start.
QString PlatformFailure(const QString& platform, const QStringList& plugins, bool& reached)
{
    const QString name = platform.section(u':', 0, 0).trimmed();
    if (!plugins.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("a QT_QPA_PLATFORM-ban kért „%1” platformbővítmény nem létezik (elérhetők: %2)")
            .arg(name, plugins.join(QStringLiteral(", ")));
    if (name.startsWith(QStringLiteral("wayland"), Qt::CaseInsensitive))
        return WaylandFailure(name, reached);
    if (name.compare(QStringLiteral("xcb"), Qt::CaseInsensitive) == 0)
        return XFailure(name, reached);
    return QStringLiteral("a QT_QPA_PLATFORM-ban kért „%1” platformbővítmény nem indult el").arg(name);
}

// One line on why no platform started: each platform Qt tried, and why not.
// `reached` is set when a display answers that a plugin failed to open.
QString StartupFailure(bool& reached)
{
    const QStringList plugins = PlatformPlugins();
    QStringList causes;
    const QString asked = g_waylandChosen ? QString() : Env("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        for (const QString& platform : asked.split(u';', Qt::SkipEmptyParts))
            causes << PlatformFailure(platform, plugins, reached);
    } else {
        // Qt's own choice: Wayland where a compositor is named, then X; the
        // program's: Wayland alone on a handed-over connection.
        if (g_waylandChosen || HasEnv("WAYLAND_DISPLAY"))
            causes << (plugins.contains(QStringLiteral("wayland"), Qt::CaseInsensitive)
                           ? WaylandFailure(QStringLiteral("wayland"), reached)
                           : QStringLiteral("a %1 be van állítva, de hiányzik a Qt Wayland "
                                            "platformbővítménye (Debian-csomag: qt6-wayland); telepítse, vagy "
                                            "adjon meg egy DISPLAY-t")
                                 .arg(QLatin1StringView(g_waylandChosen ? "WAYLAND_SOCKET" : "WAYLAND_DISPLAY")));
        if (!g_waylandChosen && (HasEnv("DISPLAY") || causes.isEmpty()))
            causes << XFailure(QStringLiteral("xcb"), reached);
    }
    causes.removeDuplicates();
    return QStringLiteral("veletlen: ") + causes.join(QStringLiteral("; ")) + QStringLiteral(".\n");
}

// What Qt's plugin loader said while the platform was being opened ("Could
// not load the Qt platform plugin …"): only worth showing when the display
// answers, as then it is the plugin that failed.
QStringList& LoaderLines()
{
    static QStringList lines;
    return lines;
}

} // namespace

void UseHandedOverConnection()
{
#ifdef VELETLEN_WAYLAND
    g_handedOver = HasEnv("WAYLAND_SOCKET");
    // Qt looks for WAYLAND_DISPLAY alone when it chooses, and would take X
    // or the default compositor instead.
    if (g_handedOver && !HasEnv("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        g_waylandChosen = true;
    }
#endif
}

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
        bool reached = false;
        const QString failure = StartupFailure(reached);
        if (reached) {
            for (const QString& line : LoaderLines())
                std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        }
        // A plugin's own reason for giving up (eglfs: "Could not find DRM
        // device!") says more than the program can; Qt's general one does not.
        if (!message.startsWith(kQtNoPlatform))
            std::fprintf(stderr, "%s\n", qUtf8Printable(message.section(u'\n', 0, 0)));
        std::fputs(qUtf8Printable(failure), stderr);
        std::_Exit(EXIT_FAILURE);
    }
    // The plugin loader's and the platforms' own reports (could not load,
    // could not connect): the line above names the cause instead, with the
    // loader's lines when the display answers.
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0) {
        if (qstrcmp(context.category, "qt.qpa.plugin") == 0)
            LoaderLines() << qFormatLogMessage(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}
