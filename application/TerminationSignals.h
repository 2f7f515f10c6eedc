// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

class QAbstractNativeEventFilter;
class QSocketNotifier;

// First thing at start-up: SIGTERM and SIGINT end the process the default
// way (killed by the signal) until a TerminationSignals object's event loop
// serves them. One that was ignored when the program started (a background
// job of a shell without job control) stays ignored, here and later. False
// when the handlers cannot be installed. Nothing to do on Windows, where
// the console's requests end the process until then anyway.
bool CatchTerminationSignals();

// Ends the process by `signal` itself, once the program has ended: the
// standard streams flushed, the signal's default action restored and the
// signal raised, so that a shell sees the interrupt (130 for SIGINT) and a
// loop of commands stops.
[[noreturn]] void EndBySignal(int signal);

// Ends the process at once with `code`, or by `signal` as EndBySignal does
// when it is not 0: the standard streams flushed and, in a sanitized build,
// the leak check that the quick end would skip run first.
[[noreturn]] void EndAtOnce(int code, int signal);

// The requests to end the program from outside, turned into a signal on the
// GUI thread from the event loop's first pass for as long as this object
// lives: SIGTERM and SIGINT; on Windows the console's Ctrl+C, Ctrl+Break and
// close, and the end of the session (log-off, shut-down). A SIGTERM or
// SIGINT that the loop does not take up within a few seconds (stalled inside
// Qt) ends the process the default way, and so do both once this object is
// gone.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Raises std::runtime_error when the handlers cannot be installed.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    // `endBy`: the signal the process is to end by once the program has
    // ended as "Kilép" ends it (SIGINT, the user's interrupt), or 0 for an
    // exit code 0 (SIGTERM from a session or service manager; on Windows
    // every request).
    void Received(int endBy);

private:
#ifdef Q_OS_WIN
    std::unique_ptr<QAbstractNativeEventFilter> sessionEnd_;
#else
    QSocketNotifier* notifier_ = nullptr;
#endif
};
