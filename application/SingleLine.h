// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QLineEdit;

// A single-line edit box keeps only the first line of what is pasted,
// dropped or set into it: otherwise it would show the line breaks as spaces
// and hold them all the same.
void KeepFirstLine(QLineEdit* edit);
