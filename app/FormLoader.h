// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Frame.h"

#include <QString>
#include <QStringView>

#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QLabel;

// A window's description is missing, unreadable or names what the window
// class lacks. Raised while the window is created, so it shows at start-up.
class FormDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using FormHandler = std::function<void()>;
// Finds a handler of the window by the name its description gives; an empty
// function when the window has none of that name.
using HandlerLookup = std::function<FormHandler(QStringView name)>;

// Builds the controls of `form` from a Qt Designer description (the form
// itself takes the root element's properties), binds the handlers named by
// the controls' OnClick and the form's OnCreate, gives dialog buttons their
// ModalResult. Returns the bound OnCreate handler (empty when there is none),
// for the window to run once it has taken its controls.
[[nodiscard]] FormHandler LoadForm(QWidget* form, QIODevice& description, const HandlerLookup& handlers);
[[nodiscard]] FormHandler LoadForm(QWidget* form, const QString& resource, const HandlerLookup& handlers);

template <class Form>
struct HandlerEntry {
    std::string_view name;
    void (Form::*method)();
};

// A lookup over a window's handler table; each call goes through Dispatch.
template <class Form>
HandlerLookup HandlersOf(Form* form, std::vector<HandlerEntry<Form>> table)
{
    return [form, table = std::move(table)](QStringView name) -> FormHandler {
        for (const auto& entry : table) {
            if (name == QLatin1StringView(entry.name.data(), entry.name.size())) {
                const auto method = entry.method;
                return [form, method] { Dispatch([form, method] { (form->*method)(); }); };
            }
        }
        return {};
    };
}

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

// Fits a label to its text on one line. Controls to its right that the text
// would run under move right by the overflow, and the window widens so that
// the text and those controls stay inside it, as far as the screen allows.
void FitLabel(QLabel* label);

// Sets a label's text and fits the label to it.
void SetCaption(QLabel* label, const QString& text);
