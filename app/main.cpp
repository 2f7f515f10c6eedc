// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "DisplayCheck.h"
#include "StandardStreams.h"
#include "TerminationSignals.h"
#include "Unit1.h"
#include "Unit2.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    ReopenClosedStandardStreams();
    IgnoreBrokenPipes();
    // A start that stalls inside Qt, before any window, still ends on them.
    if (!CatchTerminationSignals()) {
        std::fputs("veletlen: cannot install the SIGTERM and SIGINT handlers\n", stderr);
        return EXIT_FAILURE;
    }
    if (!DisplayNamed())
        return EXIT_FAILURE;
    AvoidBrokenInputMethod();
    try {
        const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
        TApplication application(argc, argv);
        qInstallMessageHandler(previous);

        application.CreateForm(Form1);
        application.CreateForm(Form2);
        return application.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veletlen: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
