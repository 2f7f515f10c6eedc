// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QGuiApplication;
class QWindow;

// Keeps the xdg-activation tokens the program asks a Wayland compositor for
// to those it needs, and gives each back once used. Qt 6.4's Wayland plugin
// asks for a token on every change of the focused widget and never destroys
// one, so client and compositor grew with every showing of a dialog. Built
// only where Wayland is (Unix, not Apple); returns at once on other
// platforms and from Qt 6.5 on, which no longer does this.
void LimitWaylandActivation(QGuiApplication* application);

// A window that Qt asked the compositor to minimise: Wayland never tells a
// client whether its window is minimised, and Qt drops the state once it
// has asked, so the program notes it here (from the window system's state
// change that follows the request) until the window has the focus again.
void NoteWaylandWindowState(QWindow* window, bool minimisedBefore, bool minimisedNow);
void NoteWaylandFocus(QWindow* window);

// Brings back `window` if it was minimised as above and the compositor
// offers no xdg-activation: no request restores a window then (weston 14
// restores no child of a clicked window by itself), but a surface mapped
// anew is shown and activated. From Qt 6.8 on; returns whether it did so.
bool MapAgainIfMinimised(QWindow* window);
