// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// The main window: the first window created, or the one a test names. The
// application object sets it; the error box and the dialog fall back on it.
QWidget* MainWindow();
void SetMainWindow(QWidget* window);

// The window a new dialog or error box belongs to: the active window, or the
// main window when none is active (as just after a dialog has closed).
QWidget* OwnerWindow(const QWidget* except = nullptr);

// Makes the window system treat `window` as owned by `owner` (transient for
// it on X11, its child on Wayland) without making it a child widget, which
// would centre it over its owner and tie their lifetimes.
void SetTransientOwner(QWidget* window, QWidget* owner);

// Asks for `window`'s activation where Qt can carry it out: the window is
// shown and has its platform window, and so has Qt's focus window, which
// Qt 6.4's Wayland plugin asks its activation token for. Returns whether it
// asked.
bool ActivateIfAlive(QWidget* window);

// Brings the modal window that blocks the others (the dialog, an error box)
// back in front: restored if minimised, raised and activated.
void BringModalForward();
