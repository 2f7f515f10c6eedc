// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bound conversion beside the standard parsers on the same texts, the
// generator step, and one whole draw into the result text.
#include "BoundText.h"
#include "Exception.h"
#include "Random.h"
#include "Unit1.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Texts every parser accepts as they stand, short and long, signed.
const std::vector<std::string> kDecimal = {"5", "42", "007", "-3", "65535", "-100000", "2147483647", "-2147483648"};
// Hexadecimal after '$'; the standard parsers are handed the digits in base 16.
const std::vector<std::string> kHex = {"$1F", "$ff", "$7FFFFFFF", "$0000BEEF"};
// Texts the conversion refuses, each for a different reason.
const std::vector<std::string> kInvalid = {"", "abc", "12abc", "12 ", "2147483648", "$", "-$5", "0x1F"};

const std::vector<std::string>& Texts(std::int64_t mix)
{
    return mix == 0 ? kDecimal : mix == 1 ? kHex : kInvalid;
}

const char* MixName(std::int64_t mix)
{
    return mix == 0 ? "decimal" : mix == 1 ? "hex" : "invalid";
}

// The same texts as a standard parser is called on them: '$' becomes base 16.
struct Plain {
    std::string digits;
    int base;
};

std::vector<Plain> PlainTexts(std::int64_t mix)
{
    std::vector<Plain> plain;
    for (const std::string& text : Texts(mix)) {
        if (!text.empty() && text[0] == '$')
            plain.push_back({text.substr(1), 16});
        else
            plain.push_back({text, 10});
    }
    return plain;
}

// Seconds per item (a text, or a call), printed with an SI prefix (n, u).
// Every benchmark has it: the CSV report wants the same columns throughout.
void PerItem(benchmark::State& state, std::size_t items)
{
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * items),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PerText(benchmark::State& state, std::size_t texts, std::int64_t mix)
{
    state.SetLabel(MixName(mix));
    PerItem(state, texts);
}

void BM_ParseBoundText(benchmark::State& state)
{
    const auto& texts = Texts(state.range(0));
    for (auto _ : state) {
        for (const std::string& text : texts) {
            try {
                benchmark::DoNotOptimize(ParseBoundText(text));
            } catch (const EConvertError& error) {
                benchmark::DoNotOptimize(error.Message().data());
            }
        }
    }
    PerText(state, texts.size(), state.range(0));
}

void BM_FromChars(benchmark::State& state)
{
    const auto texts = PlainTexts(state.range(0));
    for (auto _ : state) {
        for (const Plain& text : texts) {
            std::int32_t value = 0;
            const char* end = text.digits.data() + text.digits.size();
            const auto [ptr, ec] = std::from_chars(text.digits.data(), end, value, text.base);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(ec == std::errc() && ptr == end);
        }
    }
    PerText(state, texts.size(), state.range(0));
}

void BM_Strtol(benchmark::State& state)
{
    const auto texts = PlainTexts(state.range(0));
    for (auto _ : state) {
        for (const Plain& text : texts) {
            char* end = nullptr;
            errno = 0;
            long value = std::strtol(text.digits.c_str(), &end, text.base);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(errno == 0 && *end == '\0' && end != text.digits.c_str());
        }
    }
    PerText(state, texts.size(), state.range(0));
}

void BM_QStringToInt(benchmark::State& state)
{
    std::vector<std::pair<QString, int>> texts;
    for (const Plain& text : PlainTexts(state.range(0)))
        texts.emplace_back(QString::fromStdString(text.digits), text.base);
    for (auto _ : state) {
        for (const auto& [text, base] : texts) {
            bool ok = false;
            benchmark::DoNotOptimize(text.toInt(&ok, base));
            benchmark::DoNotOptimize(ok);
        }
    }
    PerText(state, texts.size(), state.range(0));
}

// The least any refusal costs: the same message built and thrown, no parse.
void BM_MessageAndThrow(benchmark::State& state)
{
    const auto& texts = Texts(2);
    for (auto _ : state) {
        for (const std::string& text : texts) {
            try {
                throw EConvertError("'" + text + "' is not a valid integer value");
            } catch (const EConvertError& error) {
                benchmark::DoNotOptimize(error.Message().data());
            }
        }
    }
    PerText(state, texts.size(), 2);
}

// The message alone, to show how much of a refusal is the throw.
void BM_MessageOnly(benchmark::State& state)
{
    const auto& texts = Texts(2);
    for (auto _ : state) {
        for (const std::string& text : texts) {
            std::string message = "'" + text + "' is not a valid integer value";
            benchmark::DoNotOptimize(message.data());
        }
    }
    PerText(state, texts.size(), 2);
}

void BM_DrawBelow(benchmark::State& state)
{
    GeneratorState = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawBelow(10));
    PerItem(state, 1);
}

// Five numbers into the result text, as the draw button makes it.
void BM_DrawResultLine(benchmark::State& state)
{
    GeneratorState = 1;
    const auto lower = static_cast<std::int32_t>(state.range(0));
    const auto upper = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawResultLine(lower, upper).constData());
    PerItem(state, 1);
}

} // namespace

BENCHMARK(BM_ParseBoundText)->DenseRange(0, 2);
BENCHMARK(BM_FromChars)->DenseRange(0, 2);
BENCHMARK(BM_Strtol)->DenseRange(0, 2);
BENCHMARK(BM_QStringToInt)->DenseRange(0, 2);
BENCHMARK(BM_MessageAndThrow);
BENCHMARK(BM_MessageOnly);
BENCHMARK(BM_DrawBelow);
// The start interval, and the widest one, whose numbers are the longest.
BENCHMARK(BM_DrawResultLine)->Args({1, 10})->Args({-2147483647 - 1, 2147483646});

BENCHMARK_MAIN();
