// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QGuiApplication;

// Keeps the xdg-activation tokens the program asks a Wayland compositor for
// to those it needs, and gives each back once used. Qt 6.4's Wayland plugin
// asks for a token on every change of the focused widget and never destroys
// one, so client and compositor grew with every showing of a dialog. Built
// only where Wayland is (Unix, not Apple); returns at once on other
// platforms and from Qt 6.5 on, which no longer does this.
void LimitWaylandActivation(QGuiApplication* application);
