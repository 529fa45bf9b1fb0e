// The automaton's pseudo-random generator: a linear congruential generator
// with a 32-bit state that starts at 0 in every run, so every run draws the
// same starting row.
#pragma once

#include <cstdint>

// The state; 0 at program start, changed only by random_below.
extern std::uint32_t RandomSeed;

// Steps RandomSeed to RandomSeed * 134775813 + 1 (mod 2^32), then gives the
// upper part of the new seed * n: a number in 0 .. n-1, or 0 when n is 0.
// Every call steps the seed, n = 0 included.
std::uint16_t random_below(std::uint16_t n);
