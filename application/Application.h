// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "WindowOwner.h"

#include <QApplication>
#include <QTranslator>

#include <memory>
#include <vector>

class ModalGuard;
class QWidget;
class TerminationSignals;

// The application object: owns the windows and runs the loop, carries the
// title and icon, and is the last line of defence for errors that escape
// outside a handler.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Creates a window, stores it in its program-wide variable and keeps it
    // until the program ends. The first window created is the main window.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        if (forms_.empty())
            SetMainWindow(form.get());
        forms_.push_back(std::move(form));
    }

    // Shows the main window and runs the event loop until it closes; returns
    // the loop's code.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

    // Releases the windows and the signal handlers, as the destructor does,
    // for an end of the process without it.
    void Release();

    // Ends the program as "Kilép" does, whatever window is open: a dialog or
    // error box in a nested loop is closed first. SIGTERM and SIGINT come here;
    // `endBy` is the signal the process is to end by afterwards (SIGINT), or 0.
    void Terminate(int endBy = 0);

    // The signal the last Run was ended by and the process is to end by,
    // once the program is released (EndBySignal); 0 for none.
    int EndingSignal() const { return endingSignal_; }

private:
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<ModalGuard> modalGuard_;
    QTranslator qtTranslator_;
    int endingSignal_ = 0;
    std::vector<std::unique_ptr<QWidget>> forms_;
};
