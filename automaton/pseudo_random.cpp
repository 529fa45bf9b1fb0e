#include "automaton/pseudo_random.h"

namespace {

constexpr std::uint32_t MULTIPLIER = 134775813;  // 08088405h
constexpr std::uint32_t INCREMENT = 1;

}  // namespace

std::uint32_t RandomSeed = 0;

std::uint16_t random_below(std::uint16_t n) {
  // Unsigned 32-bit arithmetic wraps modulo 2^32 by itself.
  RandomSeed = RandomSeed * MULTIPLIER + INCREMENT;
  // The range is reduced by the high part of a product, not a remainder:
  // floor(seed * n / 2^32), the upper 16 bits of the 48-bit product.
  return static_cast<std::uint16_t>(std::uint64_t{RandomSeed} * n >> 32);
}
