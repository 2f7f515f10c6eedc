// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FormDescriptionError.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QIODevice;

using FormHandler = std::function<void()>;

// Builds the controls of `form` from a Qt Designer description (the form
// itself takes the root element's properties). The controls' OnClick and the
// form's OnCreate name handlers: slots without arguments that the form's own
// class declares, found through its meta-object; every call of one goes
// through Dispatch. Dialog buttons get their ModalResult; the labels fit
// their text and the keyboard rules apply. Returns the bound OnCreate handler
// (empty when there is none), for the window to run once it has taken its
// controls.
[[nodiscard]] FormHandler LoadForm(QWidget* form, QIODevice& description);
[[nodiscard]] FormHandler LoadForm(QWidget* form, const QString& resource);

// Returns the control of that name and type, or raises FormDescriptionError.
template <class Control>
Control* FindControl(QWidget* form, const char* name)
{
    auto* control = form->findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        throw FormDescriptionError(form->metaObject()->className() + std::string(": the description has no ")
                                   + Control::staticMetaObject.className() + " named " + name);
    return control;
}
