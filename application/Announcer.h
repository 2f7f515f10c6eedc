// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <array>

// One thing said to assistive technology: an invisible widget with the
// notification role whose name is the text; it shows up to be spoken.
class Notice : public QWidget {
    Q_OBJECT
public:
    explicit Notice(QWidget* window);

    QString Text() const { return text_; }
    void Say(const QString& text);

private:
    QString text_;
};

// Screen readers speak a label's new text only when the label has the focus.
// An Announcer speaks for a window's labels through notices, so the focus
// never has to move; the labels stay labels to every other tool. Qt 6.4 has
// no way to ask for an announcement; Qt 6.8 adds QAccessibleAnnouncementEvent.
// Built against 6.8 or later, Announce can send that event instead of showing
// notices, once e2e.speech shows Orca saying each text once that way.
class Announcer : public QObject {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window);

    // Says `text` once. A window that is not active (a dialog has just closed
    // and the window system has not handed the activation back yet) says it
    // as soon as it is active again: a screen reader drops what an inactive
    // window says.
    void Announce(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Present();

    // A screen reader reads a notice's name when it gets round to the event,
    // which may be after the next announcement: each announcement takes the
    // next notice in turn, so a late reader still finds its own text.
    static constexpr int kNotices = 4;
    QWidget* window_;
    std::array<Notice*, kNotices> notices_{};
    int next_ = 0;
    QString pending_;
    bool hasPending_ = false;
};

// Installs the program's accessible interfaces; must run before any window
// exists, since Qt keeps the first interface it builds for an object.
void InstallAccessibleInterfaces();
