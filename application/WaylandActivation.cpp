// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WaylandActivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QVersionNumber>

#include <cstring>
#include <dlfcn.h>
#include <wayland-client.h>

namespace {

constexpr const char* kTokenClass = "QtWaylandClient::QWaylandXdgActivationTokenV1";
constexpr const char* kTokenWrapper = "QtWayland::xdg_activation_token_v1";
constexpr const char* kTokenInterface = "xdg_activation_token_v1";

Q_LOGGING_CATEGORY(lcActivation, "veletlen.wayland.activation", QtInfoMsg)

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
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || QLibraryInfo::version() >= QVersionNumber(6, 5))
        return;
    // Qt 6.4's plugin connects the application's focus changes to a request
    // for activating the focused window, which is the active one already: a
    // token for each focus move inside a window, more with every showing of
    // a dialog. Windows are activated when they are shown or asked to be.
    QObject::disconnect(application, &QGuiApplication::focusObjectChanged, application, nullptr);
    application->installEventFilter(new TokenRelease(application));
}
