// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "DisplayCheck.h"
#include "StandardStreams.h"
#include "Unit1.h"
#include "Unit2.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    ReopenClosedStandardStreams();
    if (!DisplayNamed())
        return EXIT_FAILURE;
    AvoidBrokenInputMethod();
#ifdef Q_OS_WIN
    // Tells the installer and the uninstaller that the program runs, in
    // any session; the system drops it when the process ends.
    CreateMutexW(nullptr, FALSE, L"Global\\" VELETLEN_RUNNING_MUTEX);
#endif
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
