// The automaton's pseudo-random generator: the seeds and results from seed 0,
// the thresholds of random_below(3), n = 0 and 1, the wrap modulo 2^32, and
// agreement with the step worked in 16-bit words as a 16-bit processor does it.
#include "automaton/pseudo_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint32_t MULTIPLIER = 134775813;

// The seed whose step gives `seed`: (seed - 1) times the inverse of the multiplier.
std::uint32_t seed_before(std::uint32_t seed) {
  // An odd number is its own inverse modulo 8, so the multiplier itself starts with 3 correct low
  // bits. Each round doubles them, to 6, 12, 24 and 48, which covers all 32.
  std::uint32_t inverse = MULTIPLIER;  // Newton's iteration, 5 bits more each round
  for (int round = 0; round < 5; ++round) inverse *= 2 - MULTIPLIER * inverse;
  return (seed - 1) * inverse;
}

TEST(RandomBelow, FirstEightSeedsFromZero) {
  // Each seed is the one before times the multiplier plus 1, modulo 2^32: 0 gives 1, and 1 gives
  // 134775814.
  const std::vector<std::uint32_t> expected = {0x00000001, 0x08088406, 0xDC6DAC1F, 0x33DC589C,
                                               0x45DE2B0D, 0xABF18B42, 0x5195C04B, 0x296B6D78};
  RandomSeed = 0;
  for (std::size_t call = 0; call < expected.size(); ++call) {
    random_below(3);
    EXPECT_EQ(RandomSeed, expected[call]) << "call " << call + 1;
  }
  EXPECT_EQ(expected[1], 134775814u);
  EXPECT_EQ(expected[7], 694906232u);
}

TEST(RandomBelow, FirstTenResultsBelowThreeFromZero) {
  RandomSeed = 0;
  std::vector<std::uint16_t> results;
  for (int call = 0; call < 10; ++call) results.push_back(random_below(3));
  EXPECT_EQ(results, (std::vector<std::uint16_t>{0, 0, 2, 0, 0, 2, 0, 0, 1, 1}));
}

TEST(RandomBelow, ThirdsOfTheSeedRangeGiveZeroOneAndTwo) {
  struct Case {
    std::uint32_t new_seed;
    std::uint16_t result;
  };
  // The result is the high half of the new seed times 3. 1431655765 * 3 is 2^32 - 1, giving 0; the
  // next seed makes it 2^32 + 2, giving 1.
  const Case cases[] = {{0, 0},          {1431655765, 0}, {1431655766, 1},
                        {2863311530, 1}, {2863311531, 2}, {4294967295, 2}};
  for (const Case& c : cases) {
    RandomSeed = seed_before(c.new_seed);
    EXPECT_EQ(random_below(3), c.result) << "new seed " << c.new_seed;
    EXPECT_EQ(RandomSeed, c.new_seed);
  }
}

TEST(RandomBelow, ZeroAndOneGiveZeroAndStillStep) {
  RandomSeed = 0;
  EXPECT_EQ(random_below(0), 0);
  EXPECT_EQ(RandomSeed, 0x00000001u);
  EXPECT_EQ(random_below(1), 0);
  EXPECT_EQ(RandomSeed, 0x08088406u);
  // With the largest new seed and n = 1 the product still stays below 2^32, so the result is 0.
  RandomSeed = seed_before(0xFFFFFFFF);
  EXPECT_EQ(random_below(1), 0);
  EXPECT_EQ(random_below(0), 0);
}

TEST(RandomBelow, StepWrapsModuloTwoToTheThirtySecond) {
  RandomSeed = 0xFFFFFFFF;
  random_below(3);
  // The old seed is -1 modulo 2^32, so the new one is 1 - 134775813, or 2^32 - 134775812.
  EXPECT_EQ(RandomSeed, 0xF7F77BFCu);
  EXPECT_EQ(RandomSeed, 4160191484u);
}

// The step and the result in 16-bit words: old seed h * 2^16 + l.
struct WordResult {
  std::uint32_t seed;
  std::uint16_t result;
};
WordResult sixteen_bit_step(std::uint32_t old_seed, std::uint16_t n) {
  const std::uint16_t h = static_cast<std::uint16_t>(old_seed >> 16);
  const std::uint16_t l = static_cast<std::uint16_t>(old_seed);
  const std::uint32_t l_8405 = std::uint32_t{l} * 0x8405;  // the one 16 x 16 multiplication
  // The multiplier is 0x0808 * 2^16 + 0x8405. Only the low word of l * 0x0808 matters, and h *
  // 0x0808 falls wholly above bit 31.
  const std::uint16_t l_8 = static_cast<std::uint16_t>(l * 8);
  const std::uint16_t l_0808 = static_cast<std::uint16_t>(l_8 + 256 * l_8);
  const std::uint16_t h_4 = static_cast<std::uint16_t>(h * 4);
  // 0x8405 is 1 + 4 + 256 * 4 + 256 * 128, one term for each part of this sum.
  const std::uint16_t h_8405 =
      static_cast<std::uint16_t>(h + h_4 + 256 * h_4 + 256 * static_cast<std::uint16_t>(h * 128));
  const std::uint32_t low_sum = (l_8405 & 0xFFFF) + 1;
  const std::uint16_t low = static_cast<std::uint16_t>(low_sum);
  // low_sum reaches 0x10000 when the low word was 0xFFFF; that carry belongs in the high word.
  const std::uint16_t high = static_cast<std::uint16_t>((l_8405 >> 16) + l_0808 + h_8405 + (low_sum >> 16));
  const std::uint32_t low_n = std::uint32_t{low} * n;
  const std::uint32_t high_n = std::uint32_t{high} * n + (low_n >> 16);
  // The result is bits 32 to 47 of the new seed times n, so the low product gives only its carry.
  return {std::uint32_t{high} << 16 | low, static_cast<std::uint16_t>(high_n >> 16)};
}

TEST(RandomBelow, AgreesWithTheStepInSixteenBitWords) {
  const std::uint16_t ranges[] = {0, 1, 2, 3, 7, 79, 1000, 32768, 65535};
  std::uint32_t seed = 0;
  for (int step = 0; step < 100000; ++step) {
    for (const std::uint16_t n : ranges) {
      // random_below steps the seed, so each n needs it put back.
      RandomSeed = seed;
      const std::uint16_t result = random_below(n);
      const WordResult expected = sixteen_bit_step(seed, n);
      ASSERT_EQ(RandomSeed, expected.seed) << "seed " << seed;
      ASSERT_EQ(result, expected.result) << "seed " << seed << ", n " << n;
    }
    seed = seed * 2654435761u + 12345;  // a spread of old seeds
  }
}

}  // namespace
