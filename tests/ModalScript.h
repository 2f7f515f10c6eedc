// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// Plays one step on each modal window that comes up while `trigger` runs
// (a modal window blocks the caller in its own loop, so the steps run from a
// timer). Returns how many steps were left unplayed, or -1 once a step has
// failed. A modal window that no step is left for is closed, and so is every
// modal window still up once a step has failed (a failed QCOMPARE returns
// from the step, not from the test): a test never hangs, it ends with the
// failure's own message.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;
    static constexpr std::chrono::milliseconds kDefaultPoll{2};

    // Whether a step waits for its window to be active first (wait_).
    enum class Activation : std::uint8_t { Wait, DontWait };

    // Looks for a new modal window every `poll`; 0 looks on every pass of the
    // loop, for the many thousand windows of a soak, whose steps need no
    // keyboard and so need not wait for an activation.
    explicit ModalScript(std::deque<Step> steps, std::chrono::milliseconds poll = kDefaultPoll,
                         Activation activation = Activation::Wait)
        : steps_(std::move(steps)), poll_(poll), wait_(activation == Activation::Wait)
    {
    }

    template <class Trigger>
    int Run(Trigger&& trigger)
    {
        QTimer timer;
        timer.setInterval(poll_);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (failed_) {
                CloseSeen();
                if (modal && modal->isVisible())
                    modal->close();
                return;
            }
            if (!modal || !modal->isVisible() || (!seen_.empty() && modal == seen_.back()))
                return;
            if (wait_ && QApplication::activeWindow() != modal) {
                if (waiting_ != modal) {
                    waiting_ = modal;
                    clock.restart();
                }
                if (clock.elapsed() < 1000)
                    return;
            }
            seen_.emplace_back(modal);
            if (steps_.empty()) {
                unexpected_ = true;
                modal->close();
                return;
            }
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(modal);
            if (QTest::currentTestFailed()) {
                failed_ = true;
                CloseSeen();
            }
        });
        timer.start();
        trigger();
        timer.stop();
        return failed_ ? -1 : static_cast<int>(steps_.size());
    }

    bool SawUnexpectedModal() const { return unexpected_; }

private:
    // The windows steps were played on, the last first: a window opened from
    // another's loop closes before it.
    void CloseSeen()
    {
        for (auto i = seen_.size(); i-- > 0;) {
            if (seen_[i] && seen_[i]->isVisible())
                seen_[i]->close();
        }
    }

    std::deque<Step> steps_;
    std::chrono::milliseconds poll_;
    // A window is activated a while after it is shown: Windows (Wine) takes
    // its time, and Qt's platforms queue the activation, which a due timer
    // can overtake in the modal loop's first pass on a busy machine. With
    // wait_ a step waits until Qt has taken it in (isActiveWindow() asks the
    // window system, sooner), at most a second.
    bool wait_;
    QPointer<QWidget> waiting_;
    // The modal windows met, in turn; the last is the one played on last.
    std::vector<QPointer<QWidget>> seen_;
    bool unexpected_ = false;
    bool failed_ = false;
};
