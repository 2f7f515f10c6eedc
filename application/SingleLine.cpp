// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SingleLine.h"

#include <QLineEdit>
#include <QString>
#include <QValidator>

#include <algorithm>

namespace {

// Where a line must end: line feed, vertical tab, form feed, carriage
// return, next line, line and paragraph separator.
bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

qsizetype FirstLineBreak(const QString& text, qsizetype from = 0)
{
    const auto found = std::find_if(text.cbegin() + from, text.cend(), IsLineBreak);
    return found == text.cend() ? -1 : found - text.cbegin();
}

// Cuts a text that holds a line break to one line. Such a text comes from
// an insertion (a paste, a drop, a middle click) that ends at `cursor`: of
// what it brought the first line stays, the rest goes, and the text after
// the cursor stays too. The cursor ends after the line kept.
void CutToFirstLine(QString& text, int& cursor)
{
    const qsizetype lineEnd = FirstLineBreak(text);
    if (lineEnd < 0)
        return;
    // The box held no line break before: this one and all up to the cursor
    // came with the insertion.
    const qsizetype insertionEnd = std::clamp<qsizetype>(cursor, lineEnd, text.size());
    const qsizetype afterEnd = FirstLineBreak(text, insertionEnd);
    text = text.left(lineEnd) + text.mid(insertionEnd, afterEnd < 0 ? -1 : afterEnd - insertionEnd);
    cursor = static_cast<int>(lineEnd);
}

// Qt's line edit applies the text a validator hands back, after every
// change, whichever way the change came: the one hook for all of them.
class FirstLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        CutToFirstLine(input, pos);
        // The conversion, not the box, decides what is a number.
        return Acceptable;
    }
};

} // namespace

void KeepFirstLine(QLineEdit* edit)
{
    edit->setValidator(new FirstLineValidator(edit));
}
