// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>

// A window's description is missing, unreadable or names what the window
// class lacks. Raised while the window is created, so it shows at start-up.
class FormDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
