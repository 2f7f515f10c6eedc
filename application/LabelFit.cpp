// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LabelFit.h"

#include "Placement.h"

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
// Where the description put a control that a long label may push aside.
constexpr const char* kDesignedLeft = "veletlenDesignedLeft";
// Between a label and a control it pushes aside, and between the farthest
// control and the window's edge.
constexpr int kGap = 8;
constexpr int kMargin = 16;

// The controls in a label's row that start right of it, as designed.
std::vector<QWidget*> ControlsRightOf(const QLabel* label)
{
    std::vector<QWidget*> found;
    const QRect text = label->geometry();
    for (QObject* child : label->parentWidget()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == label || control->isWindow() || qobject_cast<QLabel*>(control))
            continue;
        QVariant designed = control->property(kDesignedLeft);
        if (!designed.isValid()) {
            designed = control->x();
            control->setProperty(kDesignedLeft, designed);
        }
        const bool sameRow = control->y() <= text.bottom() && control->geometry().bottom() >= text.top();
        if (sameRow && designed.toInt() >= text.left())
            found.push_back(control);
    }
    return found;
}
} // namespace

void FitLabel(QLabel* label)
{
    label->setWordWrap(false);
    label->adjustSize();
    QWidget* parent = label->parentWidget();
    QWidget* window = label->window();
    if (!parent || window == label)
        return;
    const std::vector<QWidget*> pushed = ControlsRightOf(label);

    // A text wider than the window can grow on its screen, with the controls
    // it pushes aside, wraps at its spaces instead of running off.
    int room = RoomOnScreen(window).width() - kMargin - parent->mapTo(window, label->pos()).x();
    for (const QWidget* control : pushed)
        room -= kGap + control->width();
    if (room > 0 && label->width() > room) {
        label->setWordWrap(true);
        label->resize(room, label->heightForWidth(room));
    }

    // A text that grew under a control to its right would be hidden by it:
    // that control moves right by the overflow. Controls keep their designed
    // place for any text that does not reach them.
    const QRect text = label->geometry();
    QPoint farthest = text.bottomRight();
    for (QWidget* control : pushed) {
        control->move(std::max(control->property(kDesignedLeft).toInt(), text.right() + 1 + kGap), control->y());
        farthest.setX(std::max(farthest.x(), control->geometry().right()));
    }

    // A longer text widens the window rather than being cut off, and the
    // window stays on its screen.
    const QPoint corner = parent->mapTo(window, farthest) + QPoint(1, 1);
    const QSize needed = QSize(corner.x() + kMargin, corner.y() + kMargin).boundedTo(RoomOnScreen(window));
    if (!QRect(QPoint(), window->size()).contains(QRect(QPoint(), needed))) {
        window->resize(window->size().expandedTo(needed));
        if (window->isVisible())
            PlaceOnScreen(window);
    }
}

void SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    FitLabel(label);
}
