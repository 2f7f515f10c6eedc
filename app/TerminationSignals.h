// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

class QAbstractNativeEventFilter;
class QSocketNotifier;

// The requests to end the program from outside, turned into a signal on the
// GUI thread for as long as this object lives: SIGTERM and SIGINT; on
// Windows the console's Ctrl+C, Ctrl+Break and close, and the end of the
// session (log-off, shut-down). After it they end the process the default
// way.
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
