// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

class QAbstractNativeEventFilter;
class QSocketNotifier;

// First thing at start-up: SIGTERM and SIGINT end the process the default
// way (killed by the signal) until a TerminationSignals object's event loop
// serves them, even where they were ignored when the program started. False
// when the handlers cannot be installed. Nothing to do on Windows, where
// the console's requests end the process until then anyway.
bool CatchTerminationSignals();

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
    void Received();

private:
#ifdef Q_OS_WIN
    std::unique_ptr<QAbstractNativeEventFilter> sessionEnd_;
#else
    QSocketNotifier* notifier_ = nullptr;
#endif
};
