// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Differential fuzzer: ParseBoundText against ReferenceBound on every input.
#include "BoundText.h"
#include "Exception.h"
#include "ReferenceBound.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Disagree(std::string_view text, const std::string& parsed, const std::string& expected)
{
    std::fprintf(stderr, "ParseBoundText disagrees on %zu bytes \"", text.size());
    for (const unsigned char c : text)
        std::fprintf(stderr, c >= 32 && c < 127 && c != '"' && c != '\\' ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\": gave %s, expected %s\n", parsed.c_str(), expected.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = ReferenceBound(text);
    const std::string message = "'" + std::string(text) + "' is not a valid integer value";
    try {
        const std::int32_t value = ParseBoundText(text);
        if (!expected || *expected != value)
            Disagree(text, std::to_string(value), expected ? std::to_string(*expected) : "an error");
    } catch (const EConvertError& error) {
        if (expected)
            Disagree(text, "an error", std::to_string(*expected));
        if (error.Message() != message)
            Disagree(text, "the message \"" + error.Message() + "\"", "\"" + message + "\"");
    }
    // Any other exception escapes and libFuzzer reports it as a crash.
    return 0;
}
