// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// The keyboard rules of every window, applied once its controls are built:
// Enter presses the focused button, as Space does. In a dialog no button is
// the default or the cancel button, so Enter in an edit box and Escape do
// nothing. The Tab order is the description's; where the focus goes when a
// window is shown is the window's own (TForm2::showEvent).
void ApplyKeyboardRules(QWidget* form);
