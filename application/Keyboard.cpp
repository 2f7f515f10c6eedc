// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Keyboard.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Enter presses the focused button, as Space does, in every window.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsEnter(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

// A dialog's Enter and Escape, when no button has taken them: QDialog would
// press a default button or reject; this dialog has neither.
class NoDefaultOrCancel : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape && !IsEnter(key))
            return false;
        key->accept();
        return true;
    }
};

} // namespace

void ApplyKeyboardRules(QWidget* form)
{
    auto* dialog = qobject_cast<QDialog*>(form);
    auto* enterFilter = new EnterPressesButton(form);
    const auto buttons = form->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->installEventFilter(enterFilter);
        if (dialog)
            button->setAutoDefault(false);
    }
    if (dialog)
        dialog->installEventFilter(new NoDefaultOrCancel(dialog));
}
