// The machine-state dump: what tests and tools read after a run.
#include "pc/host/records/dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/host/records/trace.h"
#include "pc/screen/cp437.h"
#include "pc/screen/fonts.h"
#include "pc/screen/png_file.h"
#include "pc/screen/raster.h"
#include "pc/vga/attribute.h"

namespace pc {
namespace {

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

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
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(clock_us / 1000),
                static_cast<unsigned long long>(clock_us % 1000));
  return text;
}

std::string keys_waiting(const std::deque<KeyWord>& buffer) {
  std::string json = "[";
  for (const KeyWord key : buffer) {
    if (json.size() > 1) json += ", ";
    json += "\"" + hex(key_character(key), 2) + " " + hex(key_scan(key), 2) + "\"";
  }
  return json + "]";
}

std::string path_in(const std::string& directory, const char* file) {
  if (directory.empty()) return file;
  return directory.back() == '/' ? directory + file : directory + "/" + file;
}

// Makes `directory` and each missing folder on its way, as `mkdir -p` does;
// false with errno set when one cannot be made, or when a part of the path
// is there but not a folder (ENOTDIR, from the next part's mkdir or at the
// end).
bool make_directories(const std::string& directory) {
  for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    const std::string part = directory.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// "could not write PATH: REASON", the reason as the system says it.
std::string failure(const std::string& path, std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return "could not write " + path + ": " + reason;
}

// The file's bytes replace what it held. An existing file is written over
// and then cut to its new length rather than emptied first: a file system
// that sees a file emptied and written again may push it to the disk at its
// close, which costs a dump run more than all else it does.
bool write_file(const std::string& path, const void* data, std::size_t size, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = failure(path, std::strerror(errno));
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  int write_errno = 0;
  while (done < size && write_errno == 0) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno != EINTR) {
      write_errno = errno;
    }
  }
  struct stat status {};
  if (write_errno == 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) != size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    write_errno = errno;
  }
  if (::close(fd) != 0 && write_errno == 0 && errno != EINTR) write_errno = errno;
  if (write_errno != 0) {
    error = failure(path, std::strerror(write_errno));
    return false;
  }
  return true;
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
  return write_file(path, text.data(), text.size(), error);
}

bool write_dac(const std::string& path, const Machine& machine, std::string& error) {
  std::array<std::uint8_t, DAC_REGISTERS * 3> bytes;
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index) {
    bytes[index * 3] = machine.dac[index].red;
    bytes[index * 3 + 1] = machine.dac[index].green;
    bytes[index * 3 + 2] = machine.dac[index].blue;
  }
  return write_file(path, bytes.data(), bytes.size(), error);
}

constexpr std::size_t TEXT_COLOURS = 16;

bool write_screen_png(const std::string& path, const Machine& machine, std::string& error) {
  // The screen a line at a time as DAC register numbers, the DAC its palette:
  // no whole image in memory, and no colours to gather. A text screen shows
  // only its 16 text colours' registers and the border's (register 0): as a
  // rule 16 registers or fewer, a palette of just those, four bits a pixel.
  const BlinkPhase phase{true, true};
  const std::array<Rgb888, DAC_REGISTERS> dac = dac_colours(machine);
  std::array<std::uint8_t, DAC_REGISTERS> place_of{};  // each shown register's place in the small palette
  std::vector<Rgb888> small_palette;
  if (in_text_mode(machine)) {
    std::array<bool, DAC_REGISTERS> shown{};
    shown[0] = true;
    for (std::size_t colour = 0; colour < TEXT_COLOURS; ++colour)
      shown[text_colour_register(machine, colour)] = true;
    for (std::size_t reg = 0; reg < DAC_REGISTERS; ++reg) {
      if (!shown[reg]) continue;
      place_of[reg] = static_cast<std::uint8_t>(small_palette.size());
      small_palette.push_back(dac[reg]);
    }
  }
  std::string png;
  std::string reason;
  const int width = screen_width(machine);
  const int height = screen_height(machine);
  bool made = false;
  // A line the same as the one above is left as it was drawn (most of a
  // text screen's: its blank rows, a character row's blank scan lines).
  const std::vector<bool> repeats = lines_repeating_above(machine, VGA_FONTS, phase);
  if (!small_palette.empty() && small_palette.size() <= SMALL_PALETTE_COLOURS) {
    const auto draw = [&](int y, std::uint8_t* out) {
      if (!repeats[static_cast<std::size_t>(y)])
        rasterise_numbered_line(machine, VGA_FONTS, phase, place_of, y, out);
    };
    made = small_indexed_png(width, height, small_palette, draw, png, reason);
  } else {
    const auto draw = [&](int y, std::uint8_t* out) {
      if (!repeats[static_cast<std::size_t>(y)]) rasterise_dac_line(machine, VGA_FONTS, phase, y, out);
    };
    made = indexed_png(width, height, dac, draw, png, reason);
  }
  if (!made) {
    error = failure(path, reason);
    return false;
  }
  return write_file(path, png.data(), png.size(), error);
}

}  // namespace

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
      const std::size_t offset = (row * machine.columns + column) * 2;
      const std::uint8_t code = offset < TEXT_WINDOW_BYTES ? machine.text_memory[offset] : 0x00;
      text += code == 0x00 ? std::string(" ") : cp437_to_utf8(code);
    }
    text += '\n';
  }
  return text;
}

bool prepare_dump_directory(const std::string& directory, std::string& error) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) {
      error = trace_quote(directory) + " is not a directory";
      return false;
    }
  } else if (!make_directories(directory)) {
    error = "cannot create directory " + trace_quote(directory) + ": " + std::strerror(errno);
    return false;
  }
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into directory " + trace_quote(directory) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> write_dump(const Machine& machine, int exit_code, const std::string& directory) {
  std::vector<std::string> failures;
  std::string error;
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
