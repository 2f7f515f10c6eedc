// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A second reading of a bound text, built differently from ParseBoundText:
// it checks the shape of the whole text first, lets std::from_chars convert
// the digits into a wide integer and checks the range only at the end.
// Empty when the text is not a valid bound.
std::optional<std::int32_t> ReferenceBound(std::string_view text);
