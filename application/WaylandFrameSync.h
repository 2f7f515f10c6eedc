// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QCoreApplication;

// On Wayland, before any window is hidden or closed (the dialog, an error
// box, the main window at exit), waits until Qt's Wayland plugin has handled
// the compositor's answer to the window's last frame: at most 1 s, or 100 ms
// once Qt has taken the window as not shown.
// Qt 6.4.2 frees that answer's callback, and then the window, on the GUI
// thread while its frame-event thread may still be handling it: a double
// free or a use after free that aborts the program as a window closes.
// Does nothing elsewhere, on a Qt without the fault, or where the plugin's
// functions it needs are missing.
void SyncWaylandFramesBeforeHiding(QCoreApplication* application);
