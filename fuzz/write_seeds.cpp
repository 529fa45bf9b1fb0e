// write_seeds DIR: the decoder fixtures of tests/viewer/picture_fixtures.h as
// files NAME.pcx in DIR, for the fuzzer's seed corpus (scripts/fuzz adds the
// samples).
#include <cstdio>

#include "tests/viewer/picture_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds DIRECTORY\n");
    return 2;
  }
  for (const auto& fixture : picture_fixtures::decode_cases()) {
    std::string error;
    if (!pcx::write_file(std::string(argv[1]) + "/" + fixture.name + ".pcx", fixture.file, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
