// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string_view>

// Converts a bound typed by the user: optional leading spaces, then an
// optional sign and decimal digits, or '$' and up to eight significant
// hexadecimal digits. Anything else raises EConvertError quoting the text.
std::int32_t ParseBoundText(std::string_view text);
