// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether the program is about to open on a Wayland compositor that answers
// but has no input seat. Built only where Wayland is (Unix, not Apple); there
// only for AvoidBrokenInputMethod (DisplayCheck.cpp), and goes with it.
bool WaylandWithoutSeat();
