#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on an Xvfb of its own (scripts/xvfb.sh) and stops that
# server afterwards. Usage: with-xvfb.sh COMMAND [ARG...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb || exit 1
DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=xcb "$@"
