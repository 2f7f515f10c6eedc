// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

class QString;

// First of the checks: a Wayland connection handed over by the compositor
// that starts the program (WAYLAND_SOCKET) is the one it opens on, unless
// QT_QPA_PLATFORM asks for another platform.
void UseHandedOverConnection();

// Before the application object: false, after saying so in one line, when
// no display or platform is named at all.
bool DisplayNamed();

// Before the application object: leaves out the input method where Qt's
// would crash (a Wayland compositor without an input seat).
void AvoidBrokenInputMethod();

// The message handler while the platform is being opened: a platform that
// does not start is one line naming why (the compositor or X server named
// but not reached, the plugin asked for missing or failing; a plugin that
// failed although its display answers after Qt's own line on it) and an
// exit code, not a core dump.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);
