// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether the program is about to open on a Wayland compositor that answers
// but has no input seat; false for a connection handed over in
// WAYLAND_SOCKET, which it leaves to Qt. Built only where Wayland is (Unix,
// not Apple); there only for AvoidBrokenInputMethod (DisplayCheck.cpp), and
// goes with it.
bool WaylandWithoutSeat();

// Whether the compositor that WAYLAND_SOCKET or WAYLAND_DISPLAY names
// (wayland-0 without either) answers: for the start-up message when Qt's
// Wayland plugin did not start. Takes a WAYLAND_SOCKET connection up.
bool WaylandCompositorAnswers();
