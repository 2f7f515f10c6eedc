// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QLabel;
class QString;

// Fits a label to its text on one line; a text too wide for the screen wraps
// at its spaces. Controls to its right that the text would run under move
// right by the overflow, and the window widens so that the text and those
// controls stay inside it, as far as the screen allows, moving to stay on it.
void FitLabel(QLabel* label);

// Sets a label's text and fits the label to it.
void SetCaption(QLabel* label, const QString& text);
