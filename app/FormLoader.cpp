// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FormLoader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUiLoader>

#include <algorithm>
#include <memory>

namespace {

// Where the description put a control that a long label may push aside.
constexpr const char* kDesignedLeft = "veletlenDesignedLeft";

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

// Enter presses the focused button, as Space does, in every window.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

void BindButton(QWidget* form, QAbstractButton* button, const HandlerLookup& handlers, QObject* enterFilter)
{
    const QString handlerName = button->property("OnClick").toString();
    if (!handlerName.isEmpty()) {
        FormHandler handler = handlers(handlerName);
        if (!handler)
            throw FormDescriptionError(
                Describe(form, QStringLiteral("%1.OnClick names %2, which the window has no handler of")
                                   .arg(button->objectName(), handlerName)));
        QObject::connect(button, &QAbstractButton::clicked, form, std::move(handler));
    }

    const QVariant modalResult = button->property("ModalResult");
    if (modalResult.isValid()) {
        auto* dialog = qobject_cast<QDialog*>(form);
        if (!dialog)
            throw FormDescriptionError(
                Describe(form, button->objectName() + QStringLiteral(" has a ModalResult outside a dialog")));
        const int value = modalResult.toInt();
        QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog, value] { dialog->done(value); });
    }

    if (qobject_cast<QPushButton*>(button))
        button->installEventFilter(enterFilter);
}

} // namespace

FormHandler LoadForm(QWidget* form, QIODevice& description, const HandlerLookup& handlers)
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

    auto* enterFilter = new EnterPressesButton(form);
    const auto buttons = form->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        BindButton(form, button, handlers, enterFilter);

    // Labels fit their text; the stored size is only the design-time one.
    const auto labels = form->findChildren<QLabel*>();
    for (QLabel* label : labels)
        FitLabel(label);

    const QString onCreate = form->property("OnCreate").toString();
    if (onCreate.isEmpty())
        return {};
    FormHandler handler = handlers(onCreate);
    if (!handler)
        throw FormDescriptionError(
            Describe(form, QStringLiteral("OnCreate names %1, which the window has no handler of").arg(onCreate)));
    return handler;
}

FormHandler LoadForm(QWidget* form, const QString& resource, const HandlerLookup& handlers)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw FormDescriptionError(
            Describe(form, QStringLiteral("cannot read %1: %2").arg(resource, file.errorString())));
    return LoadForm(form, file, handlers);
}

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
