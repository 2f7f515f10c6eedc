// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>

namespace {

class NoticeInterface : public QAccessibleWidget {
public:
    explicit NoticeInterface(Notice* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Notice*>(widget())->Text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ProgramInterfaces(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1StringView("Notice"))
        return new NoticeInterface(static_cast<Notice*>(widget));
    // A plain widget as a top-level window is a window ("frame"), not the
    // anonymous filler (role Client) Qt 6.4 makes of it; this can go once Qt
    // gives it the role Window itself (accessibility_test, rolesAreThoseOfTheirKind).
    if (className == QLatin1StringView("QWidget") && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

Notice::Notice(QWidget* window) : QWidget(window)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    // Hidden until it has something to say.
    setVisible(false);
}

void Notice::Say(const QString& text)
{
    setVisible(false);
    if (text != text_) {
        text_ = text;
        // Screen readers keep the names they have read: this one is stale.
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // Showing up is what a screen reader speaks a notification on.
    setVisible(true);
}

Announcer::Announcer(QWidget* window) : QObject(window), window_(window)
{
    for (Notice*& notice : notices_)
        notice = new Notice(window);
    window->installEventFilter(this);
}

void Announcer::Announce(const QString& text)
{
    pending_ = text;
    hasPending_ = true;
    if (window_->isActiveWindow())
        Present();
}

bool Announcer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::WindowActivate && hasPending_) {
        // After Qt has told assistive technology which window is active and
        // where the focus is: a screen reader speaks in the order it is told.
        QTimer::singleShot(0, this, [this] {
            if (hasPending_ && window_->isActiveWindow())
                Present();
        });
    }
    return false;
}

void Announcer::Present()
{
    hasPending_ = false;
    notices_.at(next_)->Say(pending_);
    next_ = (next_ + 1) % kNotices;
}

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(ProgramInterfaces);
        return true;
    }();
    (void)installed;
}
