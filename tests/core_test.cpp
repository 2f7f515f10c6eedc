// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundText.h"
#include "Exception.h"
#include "Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Readable test names: the index and the text, other characters as '_'.
template <class Info>
std::string NameOf(const Info& info, const std::string& text)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

struct Valid {
    std::string text;
    std::int32_t value;
};

void PrintTo(const Valid& valid, std::ostream* out)
{
    *out << '"' << valid.text << "\" -> " << valid.value;
}

class ParseBoundTextValid : public testing::TestWithParam<Valid> {};

TEST_P(ParseBoundTextValid, GivesTheValue)
{
    EXPECT_EQ(ParseBoundText(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseBoundTextValid,
                         testing::Values(Valid{"5", 5}, Valid{"007", 7}, Valid{"+7", 7}, Valid{"-3", -3},
                                         Valid{"-0", 0}, Valid{"   12", 12}, Valid{" -12", -12},
                                         Valid{"2147483647", 2147483647},
                                         Valid{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                                         Valid{"00000000002147483647", 2147483647}, Valid{"$1F", 31}, Valid{"$1f", 31},
                                         Valid{" $14", 20}, Valid{"$FFFFFFFF", -1},
                                         Valid{"$80000000", std::numeric_limits<std::int32_t>::min()},
                                         Valid{"$7fffffff", 2147483647}, Valid{"$000000001", 1}, Valid{"$0", 0}),
                         [](const auto& info) { return NameOf(info, info.param.text); });

class ParseBoundTextInvalid : public testing::TestWithParam<std::string> {};

TEST_P(ParseBoundTextInvalid, RaisesQuotingTheWholeText)
{
    const std::string& text = GetParam();
    try {
        const std::int32_t value = ParseBoundText(text);
        FAIL() << "accepted as " << value;
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
        EXPECT_STREQ(error.what(), error.Message().c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseBoundTextInvalid,
                         testing::Values("", " ", "   ", "-", "+", "$", " -", " $", "12 ", "\t12", "1 2", "12abc",
                                         "abc", "2147483648", "-2147483649", "4294967296", "99999999999", "21474836470",
                                         "$100000000", "$FFFFFFFFF", "-$5", "$-5", "+$5", "0x1F", "1.5", "1,000", "1e3",
                                         "--1", "+-1", "$G", "$1 ", "\xc3\xa9", std::string("1\0", 2), "<b>x</b>"),
                         [](const auto& info) { return NameOf(info, info.param); });

TEST(ParseBoundText, ExceptionIsAnEConvertErrorAndAnException)
{
    EXPECT_THROW(ParseBoundText("x"), EConvertError);
    EXPECT_THROW(ParseBoundText("x"), Exception);
}

class Generator : public testing::Test {
protected:
    void SetUp() override { GeneratorState = 0; }
};

TEST_F(Generator, StepsTheKnownSequence)
{
    EXPECT_EQ(DrawBelow(10), 0u);
    EXPECT_EQ(GeneratorState, 1u);
    EXPECT_EQ(DrawBelow(10), 0u);
    EXPECT_EQ(GeneratorState, 134775814u);
    EXPECT_EQ(DrawBelow(10), 8u);
    EXPECT_EQ(GeneratorState, 3698175007u);
}

TEST_F(Generator, CountZeroGivesZeroAndStillSteps)
{
    GeneratorState = 3698175007u;
    EXPECT_EQ(DrawBelow(0), 0u);
    EXPECT_EQ(GeneratorState, 3698175007u * 134775813u + 1u);
}

TEST_F(Generator, DrawBelowIsTheHighHalfOfTheProduct)
{
    for (const std::uint32_t count : {1u, 2u, 10u, 4294967288u, 4294967295u}) {
        for (const std::uint32_t before : {0u, 1u, 86399999u, 0x80000000u, 0xFFFFFFFFu}) {
            GeneratorState = before;
            const std::uint32_t r = DrawBelow(count);
            const std::uint32_t state = before * 134775813u + 1u;
            EXPECT_EQ(GeneratorState, state);
            EXPECT_EQ(r, static_cast<std::uint32_t>((std::uint64_t{count} * state) >> 32));
            EXPECT_LT(r, count);
        }
    }
}

struct Clock {
    UtcTimeOfDay time;
    std::uint32_t seed;
};

void PrintTo(const Clock& clock, std::ostream* out)
{
    *out << clock.time.hour << ':' << clock.time.minute << ':' << clock.time.second << '.' << clock.time.millisecond;
}

UtcTimeOfDay g_fixedTime;
UtcTimeOfDay FixedClock()
{
    return g_fixedTime;
}

class SeedFromClock : public testing::TestWithParam<Clock> {};

TEST_P(SeedFromClock, CountsMillisecondsSinceMidnight)
{
    g_fixedTime = GetParam().time;
    GeneratorState = 12345;
    SeedGenerator(FixedClock);
    EXPECT_EQ(GeneratorState, GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(Times, SeedFromClock,
                         testing::Values(Clock{{0, 0, 0, 0}, 0u}, Clock{{0, 0, 0, 1}, 1u},
                                         Clock{{12, 34, 56, 789}, 45296789u}, Clock{{23, 59, 59, 999}, 86399999u}),
                         [](const auto& info) { return NameOf(info, std::to_string(info.param.seed)); });

TEST(SeedGenerator, SystemClockIsUtcTimeOfDay)
{
    // Whatever the local zone, the clock reads what gmtime says. A zone
    // half an hour off UTC, in each C library's own notation.
#ifdef _WIN32
    _putenv_s("TZ", "IST-5:30");
    _tzset();
#else
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
#endif
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The same clock as the seed's: time() reads a coarser one, which
        // can still show the previous second.
        const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        const UtcTimeOfDay now = CurrentUtcTimeOfDay();
        const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        if (before != after)
            continue;
        std::tm utc{};
#ifdef _WIN32
        gmtime_s(&utc, &before);
#else
        gmtime_r(&before, &utc);
#endif
        EXPECT_EQ(now.hour, utc.tm_hour);
        EXPECT_EQ(now.minute, utc.tm_min);
        EXPECT_EQ(now.second, utc.tm_sec);
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LE(now.millisecond, 999);
        return;
    }
    FAIL() << "the second never held still";
}

struct Interval {
    std::int32_t lower;
    std::int32_t upper;
};

void PrintTo(const Interval& interval, std::ostream* out)
{
    *out << interval.lower << ".." << interval.upper;
}

class DrawInIntervalOf : public testing::TestWithParam<Interval> {};

constexpr std::array<std::uint32_t, 8> kStates = {0u,          1u,          2u,          86399999u,
                                                  0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};

TEST_P(DrawInIntervalOf, StaysInsideAndStepsOnce)
{
    const auto [lower, upper] = GetParam();
    const std::int32_t low = std::min(lower, upper);
    const std::int32_t high = std::max(lower, upper);
    for (const std::uint32_t before : kStates) {
        GeneratorState = before;
        const std::int32_t n = DrawInInterval(lower, upper);
        EXPECT_EQ(GeneratorState, before * 134775813u + 1u);
        EXPECT_GE(n, low);
        EXPECT_LE(n, high);
    }
}

TEST_P(DrawInIntervalOf, ReversedBoundsDrawTheSameNumbers)
{
    const auto [lower, upper] = GetParam();
    for (const std::uint32_t before : kStates) {
        GeneratorState = before;
        const std::int32_t inOrder = DrawInInterval(lower, upper);
        GeneratorState = before;
        EXPECT_EQ(DrawInInterval(upper, lower), inOrder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DrawInIntervalOf,
    testing::Values(Interval{1, 10}, Interval{5, 20}, Interval{-5, 5}, Interval{7, 7}, Interval{20, 5},
                    Interval{2147483647, -2147483647 - 1}, Interval{-2147483647 - 1, 2147483647},
                    Interval{-2147483647 - 1, -2147483647 - 1}, Interval{2147483647, 2147483647},
                    Interval{-2147483647 - 1, 0}, Interval{0, 2147483647}, Interval{-1, 2147483647}),
    [](const auto& info) {
        return NameOf(info, std::to_string(info.param.lower) + "_" + std::to_string(info.param.upper));
    });

TEST_F(Generator, InOrderIntervalDrawsWhatDrawBelowGives)
{
    // For bounds in order and fewer than 2^32 values, lower + DrawBelow(width).
    const std::array<Interval, 6> intervals = {{{.lower = 1, .upper = 10},
                                                {.lower = 5, .upper = 20},
                                                {.lower = -5, .upper = 5},
                                                {.lower = 7, .upper = 7},
                                                {.lower = -2147483647 - 1, .upper = 2147483646},
                                                {.lower = -1000, .upper = 2147483647}}};
    for (const auto [lower, upper] : intervals) {
        const auto count = static_cast<std::uint32_t>(upper) - static_cast<std::uint32_t>(lower) + 1u;
        for (const std::uint32_t before : kStates) {
            GeneratorState = before;
            const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(lower) + DrawBelow(count));
            GeneratorState = before;
            EXPECT_EQ(DrawInInterval(lower, upper), expected) << lower << ".." << upper << " from " << before;
        }
    }
}

TEST_F(Generator, FullRangeMapsTheStateOntoTheWholeRange)
{
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t before = GeneratorState;
        const std::int32_t n = DrawInInterval(min, max);
        EXPECT_EQ(static_cast<std::uint32_t>(n) ^ 0x80000000u, before * 134775813u + 1u);
        negative = negative || n < 0;
        positive = positive || n > 0;
    }
    EXPECT_TRUE(negative && positive) << "five full-range draws should spread across the range";
}

TEST_F(Generator, EqualBoundsAlwaysGiveThatBound)
{
    GeneratorState = 86399999u;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DrawInInterval(-7, -7), -7);
}

} // namespace
