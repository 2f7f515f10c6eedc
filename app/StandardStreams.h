// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// First thing at start-up: standard input, output and error that were left
// closed are opened on /dev/null, so that no file or connection the program
// opens later takes their numbers.
void ReopenClosedStandardStreams();

// Right after: a write to a pipe or socket whose reader has gone fails
// (EPIPE) instead of killing the program with SIGPIPE. Qt's warnings go to
// standard error, which may be such a pipe (`veletlen 2>&1 | head`).
void IgnoreBrokenPipes();
