#include "BoundText.h"

#include "Exception.h"

#include <string>

namespace {

[[noreturn]] void Fail(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 32);
    message += '\'';
    message += text;
    message += "' is not a valid integer value";
    throw EConvertError(std::move(message));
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
