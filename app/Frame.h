// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QWidget;

#include <exception>
#include <utility>

// Shows an error that escaped an event handler: a critical message box with
// the application title as caption and the message followed by ".".
void ShowErrorBox(const std::exception& error);

// The window a new dialog or error box belongs to: the active window, or the
// main window when none is active (as just after a dialog has closed).
QWidget* OwnerWindow(const QWidget* except = nullptr);

// Makes the window system treat `window` as owned by `owner` (transient for
// it on X11, its child on Wayland) without making it a child widget, which
// would centre it over its owner and tie their lifetimes.
void SetTransientOwner(QWidget* window, QWidget* owner);

// Runs one event handler so that no error unwinds into Qt's own code.
template <class Handler>
void Dispatch(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowErrorBox(error);
    }
}
