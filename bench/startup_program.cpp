// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own start-up, up to the first paint of the main window.
#include "FirstPaint.h"

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    new QuitAfterFirstPaint(Form1);
    return application.Run();
}
