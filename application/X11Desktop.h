// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>

class QWindow;

// On X11, the root window that holds `window`, in Qt's coordinates: what
// there is to show windows on, whatever the outputs show. Empty elsewhere
// and for a window not made yet.
QRect RootWindowArea(const QWindow* window);

// On X11, asks the window manager to show `window` on the workspace that
// shows `like` (_NET_WM_DESKTOP, as EWMH has a client ask it), when the two
// differ and `like` is not on every workspace. Elsewhere, and where the
// window manager names no workspaces, it does nothing.
void MoveToWorkspaceOf(QWindow* window, const QWindow* like);
