// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "DisplayCheck.h"
#include "StandardStreams.h"
#include "TerminationSignals.h"
#include "Unit1.h"
#include "Unit2.h"
#ifdef VELETLEN_WAYLAND
#include "WaylandExit.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    ReopenClosedStandardStreams();
    IgnoreBrokenPipes();
    // A start that stalls inside Qt, before any window, still ends on them.
    if (!CatchTerminationSignals()) {
        std::fputs("veletlen: cannot install the SIGTERM and SIGINT handlers\n", stderr);
        return EXIT_FAILURE;
    }
    UseHandedOverConnection();
    if (!DisplayNamed())
        return EXIT_FAILURE;
    AvoidBrokenInputMethod();
    std::optional<TApplication> application;
    int code = EXIT_FAILURE;
#ifdef Q_OS_WIN
    // Tells the installer and the uninstaller that the program runs, in
    // any session; the system drops it when the process ends.
    CreateMutexW(nullptr, FALSE, L"Global\\" VELETLEN_RUNNING_MUTEX);
#endif
    try {
        const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
        application.emplace(argc, argv);
        qInstallMessageHandler(previous);

        application->CreateForm(Form1);
        application->CreateForm(Form2);
        code = application->Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veletlen: %s\n", error.what());
    }
    // Ended by SIGINT: the program ends as by "Kilép", then the process by
    // the signal, which a shell takes as the interrupt.
    const int endBy = application ? application->EndingSignal() : 0;
#ifdef VELETLEN_WAYLAND
    if (application) {
        application->Release();
        EndBeforeWaylandTeardown(code, endBy);
    }
#endif
    application.reset();
    if (endBy != 0)
        EndBySignal(endBy);
    return code;
}
