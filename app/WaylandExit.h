// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Ends the process with `code` (or by `signal` when it is not 0) at once,
// with the standard streams flushed, where Qt's own teardown of its Wayland
// connection is broken: Qt 6.4's QWaylandDisplay destroys an event queue of
// the connection it has just freed, which crashes or hangs the exit once
// freed memory is reused. For the end of main, once the windows and
// everything else of the program's own are released; returns where the usual
// end is sound (other platforms, Qt 6.5 on).
void EndBeforeWaylandTeardown(int code, int signal = 0);
