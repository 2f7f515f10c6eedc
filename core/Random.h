// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// The program-wide generator: a 32-bit linear congruential sequence.
extern std::uint32_t GeneratorState;

struct UtcTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

using UtcClock = UtcTimeOfDay (*)();

// The system clock's current time of day in UTC.
UtcTimeOfDay CurrentUtcTimeOfDay();

// Seeds the generator with the milliseconds since midnight UTC.
void SeedGenerator(UtcClock clock = CurrentUtcTimeOfDay);

// One generator step; returns floor(count * state / 2^32), so 0 <= r < count
// (0 when count is 0).
std::uint32_t DrawBelow(std::uint32_t count);

// One generator step mapped onto the integers between the two bounds, both
// included, whichever order they come in; the full 32-bit range included.
std::int32_t DrawInInterval(std::int32_t lower, std::int32_t upper);
