// The machine-state dump: what tests and tools read after a run.
#include "pc/host/dump.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pc/host/trace.h"
#include "pc/screen/cp437.h"
#include "pc/screen/fonts.h"
#include "pc/screen/png_file.h"
#include "pc/screen/raster.h"

namespace pc {
namespace {

// The digit count is a minimum: shorter values get leading zeros, so 0x607 with four digits gives
// 0607. The buffer has room for seven digits and the terminating zero.
std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Takes the bytes as CP437 and returns a quoted JSON string in UTF-8, so one input byte can become
// several output bytes.
std::string json_string(const std::string& bytes) {
  std::string json = "\"";
  for (const char character : bytes) {
    const auto byte = static_cast<std::uint8_t>(character);
    switch (character) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          json += "\\u00" + hex(byte, 2);
        } else if (byte >= 0x80) {
          json += cp437_to_utf8(byte);
        } else {
          json += character;
        }
    }
  }
  return json + "\"";
}

// Milliseconds with three decimals, exactly, from the microsecond count.
std::string milliseconds(std::uint64_t clock_us) {
  char text[32];
  // The remainder is padded to three digits: 5007 microseconds give 5.007, where an unpadded 7
  // would read as 5.7.
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(clock_us / 1000),
                static_cast<unsigned long long>(clock_us % 1000));
  return text;
}

std::string keys_waiting(const std::deque<KeyWord>& buffer) {
  std::string json = "[";
  for (const KeyWord key : buffer) {
    // The opening bracket is already one character, so a longer text means an entry came before
    // and needs a comma. An empty buffer gives [].
    if (json.size() > 1) json += ", ";
    json += "\"" + hex(key_character(key), 2) + " " + hex(key_scan(key), 2) + "\"";
  }
  return json + "]";
}

std::string path_in(const std::string& directory, const char* file) {
  return (std::filesystem::path(directory) / file).string();
}

// "could not write PATH: REASON", the reason as the system says it.
std::string failure(const std::string& path, std::string reason) {
  // The cast keeps a byte above 7Fh from reaching toupper as a negative number, for which its
  // behaviour is undefined.
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return "could not write " + path + ": " + reason;
}

// Succeeds only when both the write and the close do, because buffered bytes may reach the file
// only at the close. On failure, whatever was already written stays on disk; `error` is touched
// only then.
bool write_file(const std::string& path, const void* data, std::size_t size, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = failure(path, std::strerror(errno));
    return false;
  }
  // Cleared so that a value left by an earlier call cannot pass for the reason of a failed fwrite.
  errno = 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  // Saved before fclose, which can overwrite errno. The message prefers this value when the write
  // failed and set one, and otherwise uses what errno holds after the close.
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = failure(path, std::strerror(!written && write_errno != 0 ? write_errno : errno));
    return false;
  }
  return true;
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
  return write_file(path, text.data(), text.size(), error);
}

bool write_dac(const std::string& path, const Machine& machine, std::string& error) {
  // Left uninitialised, since the loop fills each byte: register 2 takes bytes 6, 7 and 8. The
  // values go out as the registers hold them, without scaling.
  std::array<std::uint8_t, DAC_REGISTERS * 3> bytes;
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index) {
    bytes[index * 3] = machine.dac[index].red;
    bytes[index * 3 + 1] = machine.dac[index].green;
    bytes[index * 3 + 2] = machine.dac[index].blue;
  }
  return write_file(path, bytes.data(), bytes.size(), error);
}

bool write_screen_png(const std::string& path, const Machine& machine, std::string& error) {
  std::string reason;
  // The screen a line at a time as DAC register numbers, the DAC its palette:
  // no whole image in memory, and no colours to gather.
  const BlinkPhase phase{true, true};
  // With both blink phases fixed at true, the picture does not depend on the moment the dump is
  // taken. The lambda holds references to locals, so it must not outlive this call.
  const auto draw = [&](int y, std::uint8_t* out) { rasterise_dac_line(machine, VGA_FONTS, phase, y, out); };
  if (!write_indexed_png(path, screen_width(machine), screen_height(machine), dac_colours(machine), draw,
                         reason)) {
    // write_png says "cannot write PATH: reason"; the reason is what counts here.
    const std::string prefix = "cannot write " + path + ": ";
    // The rfind from position 0 tests whether the text starts with the prefix. Without the cut the
    // path would appear twice in the message; a reason of another form is kept whole.
    error = failure(path, reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason);
    return false;
  }
  return true;
}

}  // namespace

// Mode and cursor shape are quoted because JSON has no hexadecimal numbers. The machine counts the
// cursor from 0 and the dump from 1, so a stored column 0 is written as 1.
std::string state_json(const Machine& machine, int exit_code) {
  // clang-format off
  return "{\n"
         "  \"exit_code\": " + std::to_string(exit_code) + ",\n"
         "  \"mode\": \"" + hex(machine.mode, 2) + "\",\n"
         "  \"columns\": " + std::to_string(machine.columns) + ",\n"
         "  \"rows\": " + std::to_string(machine.rows) + ",\n"
         "  \"font_height\": " + std::to_string(machine.font_height) + ",\n"
         "  \"cursor_column\": " + std::to_string(machine.cursor_column + 1) + ",\n"
         "  \"cursor_row\": " + std::to_string(machine.cursor_row + 1) + ",\n"
         "  \"cursor_shape\": \"" + hex(machine.cursor_shape, 4) + "\",\n"
         "  \"clock_ms\": " + milliseconds(machine.clock_us) + ",\n"
         "  \"keys_waiting\": " + keys_waiting(machine.keyboard_buffer) + ",\n"
         "  \"stdout\": " + json_string(machine.standard_output) + "\n"
         "}\n";
  // clang-format on
}

std::string screen_text(const Machine& machine) {
  if (!in_text_mode(machine)) return "";
  std::string text;
  for (std::size_t row = 0; row < machine.rows; ++row) {
    for (std::size_t column = 0; column < machine.columns; ++column) {
      // Each cell takes two bytes, the character first. With 80 columns, row 1 and column 3 give
      // (80 + 3) * 2 = 166.
      const std::size_t offset = (row * machine.columns + column) * 2;
      // A cell beyond the end of the text window counts as code 0 instead of being read from
      // outside the memory.
      const std::uint8_t code = offset < TEXT_WINDOW_BYTES ? machine.text_memory[offset] : 0x00;
      // Code 0 is written as a space, so it still takes up its column in the line.
      text += code == 0x00 ? std::string(" ") : cp437_to_utf8(code);
    }
    text += '\n';
  }
  return text;
}

bool prepare_dump_directory(const std::string& directory, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  // The error-code form throws nothing, and a missing path simply gives a status that does not
  // exist, which leads to the creation below.
  const fs::file_status status = fs::status(directory, failure);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      error = trace_quote(directory) + " is not a directory";
      return false;
    }
  } else if (!fs::create_directories(directory, failure) && failure) {
    // create_directories also returns false when it found nothing to create, so only a set error
    // code makes that a failure. Missing parent directories are created too.
    error = "cannot create directory " + trace_quote(directory) + ": " + failure.message();
    return false;
  }
  // Creating files in a directory takes search permission as well as write permission, hence both
  // flags.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into directory " + trace_quote(directory) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Tries each file even after an earlier one failed, so one bad path does not cost the rest of the
// dump. The result lists the failures in writing order; an empty list means that all were written.
std::vector<std::string> write_dump(const Machine& machine, int exit_code, const std::string& directory) {
  std::vector<std::string> failures;
  std::string error;
  // The write runs while the argument is evaluated, so `error` already holds that file's reason
  // here. It is copied into the list before the next write can replace it.
  const auto keep = [&](bool written) {
    if (!written) failures.push_back(error);
  };
  keep(write_text(path_in(directory, "state.json"), state_json(machine, exit_code), error));
  keep(write_file(path_in(directory, "text.bin"), machine.text_memory.data(), TEXT_WINDOW_BYTES, error));
  keep(write_file(path_in(directory, "graphics.bin"), machine.graphics_memory.data(), GRAPHICS_WINDOW_BYTES,
                  error));
  keep(write_dac(path_in(directory, "dac.bin"), machine, error));
  keep(write_text(path_in(directory, "screen.txt"), screen_text(machine), error));
  keep(write_screen_png(path_in(directory, "screen.png"), machine, error));
  return failures;
}

}  // namespace pc
