// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT, turned into a signal on the GUI thread for as long as
// this object lives; after it a signal ends the process the default way.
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
    QSocketNotifier* notifier_ = nullptr;
};
