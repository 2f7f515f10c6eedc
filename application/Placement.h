// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where a window's frame goes to lie wholly in `area`: where it is when it
// does; else, along each axis, the least distance in; a frame wider or
// taller than the area starts at its left or top edge.
QPoint FitInto(const QRect& frame, const QRect& area);

// The screen the program's windows belong on: the one that shows the main
// window; before that is shown, the one under the window's own place.
QScreen* ProgramScreen(const QWidget* window);

// The area the program's windows are kept in: the free area of the program's
// screen. Where the window system gives that screen no size, as X11 does
// when no output shows the root window, the root window on X11; empty
// elsewhere: nothing is known of it then, and windows keep their own size
// and place.
QRect ScreenArea(const QWidget* window);

// The largest size a window's inside can have and its frame still fit on
// the program's screen.
QSize RoomOnScreen(const QWidget* window);

// Moves a top-level window the least distance that puts its frame wholly on
// the program's screen, from where it is or, not moved since it was last
// fitted, from where it was before. Before the window manager has framed it,
// its frame is taken to be the main window's; once framed, it is fitted again.
void PlaceOnScreen(QWidget* window);

// A top-level window's frame around its inside: its own once the window
// system has told it (on Windows as soon as it is made, on X11 once the
// window manager has framed it); until then `like`'s.
QMargins FrameMargins(const QWidget* window, const QWidget* like);

// Puts the corner of a top-level window's frame at `corner`, whether the
// window manager has framed it yet or not.
void MoveFrame(QWidget* window, QPoint corner);

// PlaceOnScreen each time the window is shown, before it appears.
void PlaceOnScreenWhenShown(QWidget* window);
