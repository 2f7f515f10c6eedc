// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// First thing at start-up: standard input, output and error that were left
// closed are opened on /dev/null, so that no file or connection the program
// opens later takes their numbers.
void ReopenClosedStandardStreams();
