// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QLineEdit;
class QString;

// Cuts a text that holds a line break to one line. Such a text comes from
// an insertion (a paste, a drop, a middle click) that ends at `cursor`: of
// what it brought the first line stays, the rest goes, and the text after
// the cursor stays too. The cursor ends after the line kept. Returns whether
// there was a line break.
bool CutToFirstLine(QString& text, int& cursor);

// A single-line edit box keeps only the first line of what is pasted,
// dropped or set into it: otherwise it would show the line breaks as spaces
// and hold them all the same.
void KeepFirstLine(QLineEdit* edit);
