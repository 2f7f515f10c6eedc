// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FormLoader.h"

#include "Dispatch.h"
#include "Keyboard.h"
#include "LabelFit.h"
#include "ModalResult.h"
#include "OutlineFace.h"
#include "Placement.h"
#include "SingleLine.h"
#include "UiReader.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDevice>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QResource>

namespace {

std::string Describe(const QWidget* form, const QString& what)
{
    return std::string(form->metaObject()->className()) + ": " + what.toStdString();
}

// The handler `name` of the form: a slot without arguments of the form's own
// class, not one Qt's classes have (close, deleteLater); called through
// Dispatch. Raises FormDescriptionError, naming `where`, when there is none.
FormHandler Handler(QWidget* form, const QString& where, const QString& name)
{
    const QMetaObject* meta = form->metaObject();
    const QByteArray signature = name.toLatin1() + "()";
    const int index = meta->indexOfMethod(signature.constData());
    const QMetaMethod method = index < 0 ? QMetaMethod() : meta->method(index);
    if (!method.isValid() || method.methodType() != QMetaMethod::Slot || method.enclosingMetaObject() != meta)
        throw FormDescriptionError(
            Describe(form, QStringLiteral("%1 names %2, which the window has no handler slot of").arg(where, name)));
    return [form, method] { Dispatch([form, method] { method.invoke(form, Qt::DirectConnection); }); };
}

void BindButton(QWidget* form, QAbstractButton* button)
{
    const QString handlerName = button->property("OnClick").toString();
    if (!handlerName.isEmpty())
        QObject::connect(button, &QAbstractButton::clicked, form,
                         Handler(form, button->objectName() + QStringLiteral(".OnClick"), handlerName));

    const QVariant modalResult = button->property("ModalResult");
    if (modalResult.isValid()) {
        auto* dialog = qobject_cast<QDialog*>(form);
        if (!dialog)
            throw FormDescriptionError(
                Describe(form, button->objectName() + QStringLiteral(" has a ModalResult outside a dialog")));
        const auto value = static_cast<ModalResult>(modalResult.toInt());
        QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog, value] { dialog->done(value); });
    }
}

} // namespace

namespace {

// The steps after the reader's, the same for a device and for bytes.
FormHandler Finish(QWidget* form)
{
    // The window opens where it was designed; the reader sets only its size.
    const QVariant left = form->property("Left");
    const QVariant top = form->property("Top");
    if (left.isValid() && top.isValid())
        form->move(left.toInt(), top.toInt());
    // ...where that lies on the screen, else the nearest place that does.
    PlaceOnScreenWhenShown(form);

    const auto buttons = form->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        BindButton(form, button);
    ApplyKeyboardRules(form);
    const auto edits = form->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
        KeepFirstLine(edit);

    // Labels fit their text, in the face it is drawn in; the stored size is
    // only the design-time one.
    UseOutlineFaces(form);
    const auto labels = form->findChildren<QLabel*>();
    for (QLabel* label : labels)
        FitLabel(label);

    const QString onCreate = form->property("OnCreate").toString();
    if (onCreate.isEmpty())
        return {};
    return Handler(form, QStringLiteral("OnCreate"), onCreate);
}

template <class Description>
FormHandler Load(QWidget* form, Description& description, const QString& name)
{
    try {
        ReadForm(form, description, name);
    } catch (const FormDescriptionError& error) {
        throw FormDescriptionError(
            Describe(form, QStringLiteral("cannot build the window: ") + QString::fromStdString(error.what())));
    }
    return Finish(form);
}

} // namespace

FormHandler LoadForm(QWidget* form, QIODevice& description)
{
    const auto* file = qobject_cast<QFileDevice*>(&description);
    const QString name = file ? file->fileName() : QStringLiteral("the description");
    return Load(form, description, name);
}

FormHandler LoadForm(QWidget* form, const QString& resource)
{
    // A resource file stored as it is is read in place, without a file
    // device; a folder has no data.
    const QResource stored(resource);
    if (stored.isValid() && stored.data() && stored.compressionAlgorithm() == QResource::NoCompression) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(stored.data()),
                                                         static_cast<qsizetype>(stored.size()));
        return Load(form, bytes, resource);
    }
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw FormDescriptionError(
            Describe(form, QStringLiteral("cannot read %1: %2").arg(resource, file.errorString())));
    return LoadForm(form, file);
}
