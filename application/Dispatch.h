// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <exception>
#include <utility>

// The program's title from its file path: the name up to its first ".",
// first letter upper case, the rest lower case ("veletlen" -> "Veletlen").
QString ProgramTitle(const QString& programPath);

// The application's title, the caption of every error box. The application
// object sets it once, from its own file path.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows an error that escaped an event handler: a critical message box with
// the application title as caption and the message followed by ".".
void ShowErrorBox(const std::exception& error);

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
