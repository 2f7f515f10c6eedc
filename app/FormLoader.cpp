// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FormLoader.h"

#include "Frame.h"
#include "Keyboard.h"
#include "LabelFit.h"
#include "ModalResult.h"
#include "SingleLine.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QUiLoader>

#include <memory>

namespace {

std::string Describe(const QWidget* form, const QString& what)
{
    return std::string(form->metaObject()->className()) + ": " + what.toStdString();
}

// Builds the description into an existing window instead of a new widget.
class InstanceLoader : public QUiLoader {
public:
    explicit InstanceLoader(QWidget* instance) : instance_(instance) { setTranslationEnabled(false); }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (parent || rootTaken_)
            return QUiLoader::createWidget(className, parent, name);
        rootTaken_ = true;
        if (!instance_->inherits(className.toLatin1().constData())) {
            mismatch_ = QStringLiteral("the description is for a %1, not a %2")
                            .arg(className, QString::fromLatin1(instance_->metaObject()->className()));
            return nullptr;
        }
        instance_->setObjectName(name);
        return instance_;
    }

    QString Mismatch() const { return mismatch_; }

private:
    QWidget* instance_;
    bool rootTaken_ = false;
    QString mismatch_;
};

// QUiLoader loads every Qt Designer plugin on its library path as soon as it
// is constructed. Our descriptions use only Qt's own widgets, so construct it
// with no path: the program runs no one else's plugin code.
std::unique_ptr<InstanceLoader> MakeLoader(QWidget* instance)
{
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto loader = std::make_unique<InstanceLoader>(instance);
    QCoreApplication::setLibraryPaths(paths);
    return loader;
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

FormHandler LoadForm(QWidget* form, QIODevice& description)
{
    const auto loader = MakeLoader(form);
    QWidget* root = loader->load(&description);
    if (root != form) {
        delete root;
        const QString why = loader->Mismatch().isEmpty() ? loader->errorString() : loader->Mismatch();
        throw FormDescriptionError(Describe(form, QStringLiteral("cannot build the window: ") + why));
    }

    // The window opens where it was designed; the loader sets only its size.
    const QVariant left = form->property("Left");
    const QVariant top = form->property("Top");
    if (left.isValid() && top.isValid())
        form->move(left.toInt(), top.toInt());

    const auto buttons = form->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        BindButton(form, button);
    ApplyKeyboardRules(form);
    const auto edits = form->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
        KeepFirstLine(edit);

    // Labels fit their text; the stored size is only the design-time one.
    const auto labels = form->findChildren<QLabel*>();
    for (QLabel* label : labels)
        FitLabel(label);

    const QString onCreate = form->property("OnCreate").toString();
    if (onCreate.isEmpty())
        return {};
    return Handler(form, QStringLiteral("OnCreate"), onCreate);
}

FormHandler LoadForm(QWidget* form, const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw FormDescriptionError(
            Describe(form, QStringLiteral("cannot read %1: %2").arg(resource, file.errorString())));
    return LoadForm(form, file);
}
