// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReferenceBound.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsDecimal(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHex(char c)
{
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits without their leading zeros; "0" stays "0".
std::string_view Significant(std::string_view digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

std::optional<std::int64_t> Wide(std::string_view digits, int base)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> ReferenceBound(std::string_view text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(start);

    if (rest.front() == '$') {
        const std::string_view digits = rest.substr(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsHex))
            return std::nullopt;
        const std::string_view significant = Significant(digits);
        if (significant.size() > 8)
            return std::nullopt;
        const auto value = Wide(significant, 16);
        if (!value)
            return std::nullopt;
        // Eight hex digits are a 32-bit pattern; read it as two's complement.
        return static_cast<std::int32_t>(*value >= 0x80000000LL ? *value - 0x100000000LL : *value);
    }

    const bool negative = rest.front() == '-';
    if (rest.front() == '-' || rest.front() == '+')
        rest.remove_prefix(1);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), IsDecimal))
        return std::nullopt;
    const std::string_view significant = Significant(rest);
    if (significant.size() > 10)
        return std::nullopt;
    const auto magnitude = Wide(significant, 10);
    if (!magnitude)
        return std::nullopt;
    const std::int64_t value = negative ? -*magnitude : *magnitude;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
