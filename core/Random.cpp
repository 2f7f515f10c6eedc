// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Random.h"

#include <chrono>

std::uint32_t GeneratorState = 0;

namespace {

std::uint32_t Step()
{
    GeneratorState = GeneratorState * 134775813u + 1u;
    return GeneratorState;
}

std::uint32_t HighHalf(std::uint64_t width, std::uint32_t state)
{
    return static_cast<std::uint32_t>((width * state) >> 32);
}

} // namespace

UtcTimeOfDay CurrentUtcTimeOfDay()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = duration_cast<milliseconds>(now - floor<days>(now));
    const hh_mm_ss<milliseconds> t(sinceMidnight);
    return {.hour = static_cast<int>(t.hours().count()),
            .minute = static_cast<int>(t.minutes().count()),
            .second = static_cast<int>(t.seconds().count()),
            .millisecond = static_cast<int>(t.subseconds().count())};
}

void SeedGenerator(UtcClock clock)
{
    const UtcTimeOfDay t = clock();
    GeneratorState = static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
}

std::uint32_t DrawBelow(std::uint32_t count)
{
    return HighHalf(count, Step());
}

std::int32_t DrawInInterval(std::int32_t lower, std::int32_t upper)
{
    const std::int64_t low = lower < upper ? lower : upper;
    const std::int64_t high = lower < upper ? upper : lower;
    // Up to 2^32 values: the full range needs the 64-bit width.
    const auto width = static_cast<std::uint64_t>(high - low) + 1u;
    return static_cast<std::int32_t>(low + HighHalf(width, Step()));
}
