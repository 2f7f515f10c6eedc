// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundText.h"

#include "Exception.h"

#include <string>

namespace {

std::string Message(std::string_view text)
{
    constexpr std::string_view tail = "' is not a valid integer value";
    std::string message;
    message.reserve(1 + text.size() + tail.size());
    message += '\'';
    message += text;
    message += tail;
    return message;
}

// Nothing lives past the throw here: a local message string made the error
// stop at a clean-up on its way out and resume, a tenth of a refusal's cost.
[[noreturn]] void Fail(std::string_view text)
{
    throw EConvertError(Message(text));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::int32_t ParseBoundText(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i == n)
        Fail(text);

    if (text[i] == '$') {
        if (++i == n)
            Fail(text);
        std::uint32_t value = 0;
        for (; i < n; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0 || value > 0x0FFFFFFFu)
                Fail(text);
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        if (++i == n)
            Fail(text);
    }
    std::uint32_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9' || value > 214748364u)
            Fail(text);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        if (value > 2147483648u)
            Fail(text);
        // Unsigned negation keeps -2147483648 free of signed overflow.
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > 2147483647u)
        Fail(text);
    return static_cast<std::int32_t>(value);
}
