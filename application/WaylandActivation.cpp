// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandActivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVersionNumber>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <cstring>
#include <dlfcn.h>
#include <wayland-client.h>

namespace {

constexpr const char* kTokenClass = "QtWaylandClient::QWaylandXdgActivationTokenV1";
constexpr const char* kTokenWrapper = "QtWayland::xdg_activation_token_v1";
constexpr const char* kTokenInterface = "xdg_activation_token_v1";

Q_LOGGING_CATEGORY(lcActivation, "veletlen.wayland.activation", QtInfoMsg)

QPointer<QWindow> g_minimised;

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Whether the compositor offers xdg_activation_v1, asked once on Qt's own
// connection through a queue of the program's, so that Qt's event thread
// never sees the answers.
bool CompositorOffersActivation()
{
    static const bool offered = [] {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
        if (!display)
            return true; // nothing known: the ordinary way
        wl_event_queue* queue = wl_display_create_queue(display);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue); // NOLINT
        bool found = false;
        static const wl_registry_listener listener = {
            [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
                if (std::strcmp(interface, "xdg_activation_v1") == 0)
                    *static_cast<bool*>(data) = true;
            },
            [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry* registry = wl_display_get_registry(wrapped);
        wl_registry_add_listener(registry, &listener, &found);
        const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(wrapped);
        wl_event_queue_destroy(queue);
        qCDebug(lcActivation) << "xdg_activation_v1 offered:" << found << "- the compositor answered:" << answered;
        return !answered || found;
    }();
    return offered;
}

// The opcode of the token's "destroy" request, read from the protocol
// description in the plugin that made `token`; -1 where the plugin does not
// carry what is looked up, said once in the debug output.
int DestroyOpcode(const QObject* token)
{
    int opcode = -1;
    Dl_info info{};
    void* plugin = dladdr(token->metaObject(), &info) != 0 && info.dli_fname
                       ? dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)
                       : nullptr;
    if (plugin) {
        if (const auto* interface =
                static_cast<const wl_interface*>(dlsym(plugin, "xdg_activation_token_v1_interface"))) {
            for (int i = 0; i < interface->method_count; ++i) {
                if (std::strcmp(interface->methods[i].name, "destroy") == 0)
                    opcode = i;
            }
        }
        dlclose(plugin);
    }
    if (opcode < 0)
        qCDebug(lcActivation) << "no xdg_activation_token_v1 description in" << info.dli_fname
                              << "- used tokens are left to the plugin";
    return opcode;
}

// Destroys the token's protocol object, which the plugin leaves alive when
// it deletes the token once used.
void DestroyToken(QObject* token)
{
    static const int opcode = DestroyOpcode(token);
    void* wrapper = opcode < 0 ? nullptr : token->qt_metacast(kTokenWrapper);
    if (!wrapper)
        return;
    // The generated wrapper keeps its proxy right after its virtual table;
    // the proxy's own records (its listener's data, its interface) confirm it.
    auto** held = reinterpret_cast<wl_proxy**>(static_cast<char*>(wrapper) + sizeof(void*)); // NOLINT
    wl_proxy* proxy = *held;
    if (!proxy || wl_proxy_get_user_data(proxy) != wrapper
        || std::strcmp(wl_proxy_get_class(proxy), kTokenInterface) != 0)
        return;
    wl_proxy_marshal_flags(proxy, static_cast<uint32_t>(opcode), nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
    *held = nullptr;
}

// Sees every token the plugin deletes (it deletes each later, once the
// compositor has answered it).
class TokenRelease : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete && watched->inherits(kTokenClass))
            DestroyToken(watched);
        return false;
    }
};

} // namespace

void LimitWaylandActivation(QGuiApplication* application)
{
    // Qt 6.5's plugin asks for a token only to activate a window, and its
    // token destroys its protocol object itself: destroying it here as well
    // would make Qt's destructor send on a freed proxy.
    if (!OnWayland() || QLibraryInfo::version() >= QVersionNumber(6, 5))
        return;
    // Qt 6.4's plugin connects the application's focus changes to a request
    // for activating the focused window, which is the active one already: a
    // token for each focus move inside a window, more with every showing of
    // a dialog. Windows are activated when they are shown or asked to be.
    QObject::disconnect(application, &QGuiApplication::focusObjectChanged, application, nullptr);
    application->installEventFilter(new TokenRelease(application));
}

void NoteWaylandWindowState(QWindow* window, bool minimisedBefore, bool minimisedNow)
{
    // Qt reports the window's state back without the minimised flag right
    // after asking the compositor to minimise it.
    if (window && minimisedBefore && !minimisedNow && OnWayland())
        g_minimised = window;
}

void NoteWaylandFocus(QWindow* window)
{
    if (window && window == g_minimised)
        g_minimised = nullptr;
}

bool MapAgainIfMinimised(QWindow* window)
{
    if (!window || window != g_minimised || !window->isVisible() || !window->handle())
        return false;
    g_minimised = nullptr;
    // Qt 6.4's plugin gives a platform window shown again no buffer (its new
    // surface is configured, never drawn); weston 10, of its time, brings a
    // minimised child back with its owner itself. Seen working on Qt 6.8.
    if (QLibraryInfo::version() < QVersionNumber(6, 8) || CompositorOffersActivation())
        return false;
    // The platform window alone: hiding the QWindow would close the dialog.
    window->handle()->setVisible(false);
    window->handle()->setVisible(true);
    return true;
}
