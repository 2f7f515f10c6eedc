// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowOwner.h"

#include <memory>

// The two windows as the program creates them: the main window first, then
// the dialog, each in its program-wide variable; gone again, in reverse
// order, with the fixture.
class ProgramWindows {
public:
    ProgramWindows() : form1_(std::make_unique<TForm1>())
    {
        Form1 = form1_.get();
        SetMainWindow(Form1);
        form2_ = std::make_unique<TForm2>();
        Form2 = form2_.get();
    }

    ~ProgramWindows()
    {
        form2_.reset();
        Form2 = nullptr;
        SetMainWindow(nullptr);
        form1_.reset();
        Form1 = nullptr;
    }

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
};
