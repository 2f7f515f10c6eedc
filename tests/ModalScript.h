// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Plays one step on each modal window that comes up while `trigger` runs
// (a modal window blocks the caller in its own loop, so the steps run from a
// timer). Returns how many steps were left unplayed; a modal window that no
// step is left for is closed, so a test never hangs.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {}

    template <class Trigger>
    int Run(Trigger&& trigger)
    {
        QTimer timer;
        timer.setInterval(2);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == last_)
                return;
            // Some window systems (Wine's) activate a window a while after
            // showing it: a step waits until Qt has taken that in (on
            // Windows isActiveWindow() asks the window system, sooner), at
            // most a second.
            if (QApplication::activeWindow() != modal) {
                if (waiting_ != modal) {
                    waiting_ = modal;
                    clock.restart();
                }
                if (clock.elapsed() < 1000)
                    return;
            }
            last_ = modal;
            if (steps_.empty()) {
                unexpected_ = true;
                modal->close();
                return;
            }
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(modal);
        });
        timer.start();
        trigger();
        timer.stop();
        return static_cast<int>(steps_.size());
    }

    bool SawUnexpectedModal() const { return unexpected_; }

private:
    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    QPointer<QWidget> waiting_;
    bool unexpected_ = false;
};
