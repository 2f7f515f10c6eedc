// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QStringList>
#include <QtGlobal>
#include <qpa/qplatformintegrationfactory_p.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>
#include <wayland-client.h>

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

// While the platform is being opened, a display that cannot be reached is
// Qt's fatal error: turn it into one line and an exit code, not a core dump.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(WaylandPluginMissing() ? kNoWaylandPlugin : kNoDisplay, stderr);
        _exit(EXIT_FAILURE);
    }
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// Wayland compositors without an input seat (headless ones) crash Qt 6.4's
// text-input support as soon as a line edit paints. With no seat there is no
// keyboard and so no input method to lose: only then is it left out.
bool WaylandWithoutSeat()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = platform.isEmpty() ? HasEnv("WAYLAND_DISPLAY") : platform.startsWith("wayland");
    if (!wayland || HasEnv("QT_IM_MODULE"))
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, wl_seat_interface.name) == 0)
            *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && !seat;
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasEnv("QT_QPA_PLATFORM") && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return EXIT_FAILURE;
    }
    if (WaylandWithoutSeat())
        qputenv("QT_IM_MODULE", "none");
    try {
        const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
        TApplication application(argc, argv);
        qInstallMessageHandler(previous);

        application.CreateForm(Form1);
        application.CreateForm(Form2);
        return application.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veletlen: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
