// pcx_samples DIR: writes the sample pictures into DIR (samples/ holds what
// it wrote; tests/viewer/samples_test.cpp checks they still match).
#include <cstdio>
#include <string>

#include "tools/pcx/sample_pictures.h"

namespace {

constexpr std::size_t LOADED_BYTES = 65000;  // what the viewer reads of a file

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcx_samples DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const pcx::SamplePicture& sample : pcx::sample_pictures()) {
    const std::vector<std::uint8_t> file = pcx::sample_file(sample);
    if (file.size() >= LOADED_BYTES) {
      std::fprintf(stderr, "%s: %zu bytes, more than the viewer loads\n", sample.name.c_str(), file.size());
      return 1;
    }
    std::string error;
    if (!pcx::write_file(directory + "/" + sample.name, file, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%-12s %6zu bytes  %s\n", sample.name.c_str(), file.size(), sample.what.c_str());
  }
  return 0;
}
