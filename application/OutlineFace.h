// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QString;
class QWidget;

// The face that draws `family` here: `family` itself when it is an outline
// face holding every Hungarian letter, else the first such of the faces
// Windows draws its dialogs in (Microsoft Sans Serif, Tahoma, Segoe UI).
// The windows are designed in "MS Sans Serif", which Windows has as a
// bitmap face: a few sizes, no ő or ű, captions cut at other sizes and
// resolutions.
[[nodiscard]] QString OutlineFace(const QString& family);

// On Windows gives `form` and its controls the outline face wherever the
// font they were given names another face; elsewhere, where the fonts are
// the system's own choice of an outline face anyway, nothing changes.
void UseOutlineFaces(QWidget* form);
