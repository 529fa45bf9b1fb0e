// write_seeds DIR: the decoder fixtures of tests/viewer/picture_fixtures.h as
// files NAME.pcx in DIR, for the fuzzer's seed corpus (scripts/fuzz adds the
// samples), and a few files of 60,000 to 65,500 bytes whose pixel data runs
// into the end of the picture buffer: literals, runs, zero runs and a mix,
// so that the fuzzer starts from inputs as big as the buffer.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/viewer/picture_fixtures.h"

namespace {

using picture_fixtures::Bytes;

// Pixel data of `length` bytes from a seeded generator: `literal_share` in a
// hundred tokens literals, the rest runs of 0-63 pixels (`zero_share` of them
// zero runs).
Bytes tokens(std::size_t length, int literal_share, int zero_share, unsigned seed) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  Bytes data;
  while (data.size() < length) {
    if (below(100) < literal_share) {
      data.push_back(static_cast<std::uint8_t>(below(0xC0)));
    } else {
      const int count = below(100) < zero_share ? 0 : 1 + below(63);
      data.push_back(static_cast<std::uint8_t>(0xC0 | count));
      data.push_back(static_cast<std::uint8_t>(below(256)));
    }
  }
  data.resize(length);
  return data;
}

struct BigSeed {
  const char* name;
  pcx::Extent extent;
  std::size_t data_bytes;
  int literal_share;
  int zero_share;
};

constexpr BigSeed BIG_SEEDS[] = {
    {"big-literals-to-the-buffer-end", {0, 0, 319, 32766}, 65372, 100, 0},
    {"big-runs-to-the-buffer-end", {0, 0, 319, 32766}, 65372, 0, 0},
    {"big-zero-runs-to-the-buffer-end", {0, 0, 63, 32766}, 65372, 20, 60},
    {"big-mixed-tall-and-wide", {0, 0, 32766, 32766}, 65000, 60, 5},
    {"big-mixed-60000", {0, 0, 320, 1000}, 59872, 70, 2},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds DIRECTORY\n");
    return 2;
  }
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (const auto& fixture : picture_fixtures::decode_cases()) seeds.emplace_back(fixture.name, fixture.file);
  unsigned seed = 1;
  for (const BigSeed& big : BIG_SEEDS) {
    seeds.emplace_back(big.name, pcx::raw_file(big.extent, tokens(big.data_bytes, big.literal_share,
                                                                  big.zero_share, seed++)));
  }
  for (const auto& [name, file] : seeds) {
    std::string error;
    if (!pcx::write_file(std::string(argv[1]) + "/" + name + ".pcx", file, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
