// Writing a file the build makes (generated_file.h).
#include "tools/generated_file/generated_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace generated_file {

bool write_generated_file(const std::string& path, const std::string& text, std::string& error) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush pushes buffered text out, so a failed write shows here, before the rename, and an
    // existing `path` keeps its content.
    if (!out.flush()) {
      error = "cannot write " + partial;
      return false;
    }
  }
  // The block above has closed the stream, so the rename moves a finished file.
  std::error_code rename_error;
  std::filesystem::rename(partial, path, rename_error);
  if (rename_error) {
    error = "cannot write " + path + ": " + rename_error.message();
    return false;
  }
  return true;
}

}  // namespace generated_file
