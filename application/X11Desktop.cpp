// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "X11Desktop.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr std::uint32_t kEveryWorkspace = 0xFFFFFFFF;
// The request's source: an application's own, not a pager's.
constexpr std::uint32_t kFromApplication = 1;

xcb_atom_t DesktopAtom(xcb_connection_t* connection)
{
    constexpr const char* kName = "_NET_WM_DESKTOP";
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

std::optional<std::uint32_t> Workspace(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != sizeof(std::uint32_t))
        return std::nullopt;
    std::uint32_t workspace = 0;
    std::memcpy(&workspace, xcb_get_property_value(reply.get()), sizeof workspace);
    return workspace;
}

// The X connection, if the program is on X11 (Qt's offscreen platform has
// the interface, and no connection).
xcb_connection_t* Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

Reply<xcb_get_geometry_reply_t> Geometry(xcb_connection_t* connection, xcb_drawable_t drawable)
{
    return Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, drawable), nullptr));
}

} // namespace

QRect RootWindowArea(const QWindow* window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !window->handle())
        return {};
    const auto own = Geometry(connection, static_cast<xcb_window_t>(window->winId()));
    const auto root = own ? Geometry(connection, own->root) : nullptr;
    if (!root)
        return {};
    return {QPoint(), QSize(root->width, root->height) / window->devicePixelRatio()};
}

void MoveToWorkspaceOf(QWindow* window, const QWindow* like)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !like || !window->handle() || !like->handle())
        return;
    // Asked for once: each click on a blocked window comes here.
    static const xcb_atom_t atom = DesktopAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return;
    const auto wanted = Workspace(connection, static_cast<xcb_window_t>(like->winId()), atom);
    const auto xid = static_cast<xcb_window_t>(window->winId());
    if (!wanted || *wanted == kEveryWorkspace || Workspace(connection, xid, atom) == wanted)
        return;
    const auto geometry = Geometry(connection, xid);
    if (!geometry)
        return;
    // A mapped window's workspace is the window manager's to change: the
    // client asks it on the root window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xid;
    message.type = atom;
    message.data.data32[0] = *wanted;
    message.data.data32[1] = kFromApplication;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
