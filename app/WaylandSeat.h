// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether the program is about to open on a Wayland compositor that answers
// but has no input seat. Built only where Wayland is (Unix, not Apple); there
// only for AvoidBrokenInputMethod (DisplayCheck.cpp), and goes with it.
bool WaylandWithoutSeat();

// Whether the compositor that WAYLAND_DISPLAY names (wayland-0 without it)
// answers: for the start-up message when Qt's Wayland plugin did not start.
bool WaylandCompositorAnswers();
