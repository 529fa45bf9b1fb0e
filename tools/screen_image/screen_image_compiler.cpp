// screen_image_compiler INPUT OUTPUT SYMBOL
//
// Compiles a screen image text file (format in screen_image.h) into a C++
// source defining `extern const ScreenImage SYMBOL`. On any error it writes
// the problems as FILE:LINE:COLUMN lines on standard error, writes no output
// and exits with status 1.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/generated_file/generated_file.h"
#include "tools/screen_image/screen_image.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: screen_image_compiler INPUT OUTPUT SYMBOL\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string symbol = argv[3];
  if (!screen_image::is_identifier(symbol)) {
    std::cerr << "screen_image_compiler: '" << symbol << "' is not a C++ identifier\n";
    return 2;
  }

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": error: cannot read the file\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const screen_image::ParseResult result = screen_image::parse_screen_image(text.str());
  if (!result.image) {
    for (const auto& error : result.errors)
      std::cerr << screen_image::format_diagnostic(input, error) << "\n";
    return 1;
  }

  const std::string source =
      screen_image::emit_cpp(*result.image, symbol, std::filesystem::path(input).filename().string());
  std::string error;
  if (!generated_file::write_generated_file(output, source, error)) {
    std::cerr << "screen_image_compiler: " << error << "\n";
    return 1;
  }
  return 0;
}
