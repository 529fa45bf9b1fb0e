// Writes each program's manual page and bash completion, made from the same
// tables as its --help: command_docs FOLDER writes FOLDER/viewer.1,
// FOLDER/automaton.1 and the completions FOLDER/completions/viewer and
// FOLDER/completions/automaton.
#include <cstdio>
#include <string>

#include "pc/host/run/command_line.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: command_docs FOLDER\n");
    return 64;
  }
  const std::string folder = argv[1];
  for (const char* program : {"viewer", "automaton"}) {
    const std::string manual = folder + "/" + program + ".1";
    const std::string completion = folder + "/completions/" + program;
    if (!write_file(manual, pc::manual_page(program)) ||
        !write_file(completion, pc::bash_completion(program))) {
      std::fprintf(stderr, "command_docs: cannot write %s or %s\n", manual.c_str(), completion.c_str());
      return 1;
    }
  }
  return 0;
}
