// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LabelFit.h"

#include <QLabel>
#include <QScreen>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
// Where the description put a control that a long label may push aside.
constexpr const char* kDesignedLeft = "veletlenDesignedLeft";
} // namespace

void FitLabel(QLabel* label)
{
    label->adjustSize();
    QWidget* parent = label->parentWidget();
    if (!parent)
        return;
    // A text that grew under a control to its right would be hidden by it:
    // that control moves right by the overflow. Controls keep their designed
    // place for any text that does not reach them.
    constexpr int gap = 8;
    const QRect text = label->geometry();
    QPoint farthest = text.bottomRight();
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == label || control->isWindow() || qobject_cast<QLabel*>(control))
            continue;
        QVariant designed = control->property(kDesignedLeft);
        if (!designed.isValid()) {
            designed = control->x();
            control->setProperty(kDesignedLeft, designed);
        }
        const int designedLeft = designed.toInt();
        const bool sameRow = control->y() <= text.bottom() && control->geometry().bottom() >= text.top();
        if (!sameRow || designedLeft < text.left())
            continue;
        control->move(std::max(designedLeft, text.right() + 1 + gap), control->y());
        farthest.setX(std::max(farthest.x(), control->geometry().right()));
    }

    // A longer text widens the window rather than being cut off.
    constexpr int margin = 16;
    QWidget* window = label->window();
    if (window == label)
        return;
    const QPoint corner = parent->mapTo(window, farthest) + QPoint(1, 1);
    QSize needed(corner.x() + margin, corner.y() + margin);
    if (const QScreen* screen = window->screen())
        needed = needed.boundedTo(screen->availableGeometry().size());
    if (!QRect(QPoint(), window->size()).contains(QRect(QPoint(), needed)))
        window->resize(window->size().expandedTo(needed));
}

void SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    FitLabel(label);
}
