// The VGA's ROM fonts, read at build time from Debian's Linux console fonts.
//
// 8x16: console-data's default8x16, the IBM VGA glyphs in CP437 order.
// 8x8: console-data's cp865-8x8, the same IBM glyphs in code page 865 order;
// 865 differs from 437 only at 9Bh (ø), 9Dh (Ø) and AFh (¤), where CP437 has
// ¢, ¥ and »: those three come from console-setup-linux's Uni2-VGA8, found
// through its Unicode table.
//
// The files are PSF (PC Screen Font), version 1 or 2, gzip-compressed (zlib
// reads plain files as they are too). Every length and offset in a file is
// checked before use: a malformed or truncated file is an error, never a read
// past the end.
#include "tools/vga_fonts/console_fonts.h"

#include <zlib.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/screen/utf8.h"

namespace vga_fonts {
namespace {

using pc::VgaFonts;

constexpr std::size_t MAX_FONT_FILE_BYTES = 1 << 20;  // console fonts are a few KiB

// What a file is for, in the error messages.
struct FontFile {
  const char* name;         // in the font directory
  const char* description;  // "the VGA 8x16 font"
  const char* package;      // the Debian package that installs it
};

constexpr FontFile FONT_8X16{"default8x16.psf.gz", "the VGA 8x16 font", "console-data"};
constexpr FontFile FONT_8X8{"cp865-8x8.psf.gz", "the VGA 8x8 font", "console-data"};
constexpr FontFile FONT_8X8_UNICODE{"Uni2-VGA8.psf.gz", "the VGA 8x8 Unicode font", "console-setup-linux"};

// A parsed PSF font: `glyph_count` glyphs of `height` rows of `row_bytes` bytes.
struct PsfFont {
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t row_bytes = 0;
  std::size_t glyph_count = 0;
  std::vector<std::uint8_t> glyph_data;
  // The code points of each glyph; empty when the font has no Unicode table.
  // (Sequences of several code points are left out: they name no single character.)
  std::vector<std::vector<char32_t>> unicode;

  const std::uint8_t* glyph(std::size_t index) const {
    return glyph_data.data() + index * height * row_bytes;
  }
  // The first glyph whose Unicode list holds `character`.
  std::optional<std::size_t> glyph_of(char32_t character) const {
    for (std::size_t index = 0; index < unicode.size(); ++index) {
      for (const char32_t listed : unicode[index]) {
        if (listed == character) return index;
      }
    }
    return std::nullopt;
  }
};

// Failure of one file: why, and whether it is missing (install) or malformed (reinstall).
struct Fault {
  std::string reason;
  bool missing = false;
};

std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// zlib's message for the last error, without the path it starts with.
std::string zlib_message(gzFile file, const std::string& path, int& code) {
  std::string message = gzerror(file, &code);
  if (message.rfind(path + ": ", 0) == 0) message.erase(0, path.size() + 2);
  return message;
}

bool read_gzip(const std::string& path, std::vector<std::uint8_t>& bytes, Fault& fault) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    fault.missing = true;
    fault.reason = errno == ENOENT ? "no such file"
                   : errno != 0    ? lower_first(std::strerror(errno))
                                   : "cannot open it";
    return false;
  }
  bytes.clear();
  std::uint8_t chunk[16384];
  for (;;) {
    const int count = gzread(file, chunk, sizeof chunk);
    const int read_errno = errno;
    if (count < 0) {
      int code = 0;
      const std::string message = zlib_message(file, path, code);
      fault.reason =
          code == Z_ERRNO ? lower_first(std::strerror(read_errno)) : "corrupt gzip data (" + message + ")";
      gzclose(file);
      return false;
    }
    if (count == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
    if (bytes.size() > MAX_FONT_FILE_BYTES) {
      gzclose(file);
      fault.reason = "larger than a console font can be (over 1 MiB)";
      return false;
    }
  }
  // A gzip stream cut short ends the reads without an error from gzread in
  // some zlib versions: gzerror still tells.
  int code = 0;
  const std::string message = zlib_message(file, path, code);
  if (code != Z_OK && code != Z_STREAM_END) {
    fault.reason = "truncated or corrupt gzip data (" + message + ")";
    gzclose(file);
    return false;
  }
  if (gzclose(file) != Z_OK) {
    fault.reason = "truncated or corrupt gzip data";
    return false;
  }
  return true;
}

std::uint32_t little_32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// PSF1: magic 36h 04h, mode, charsize (= height, the width is 8); 256 glyphs,
// or 512 with mode bit 0; a Unicode table after the glyphs with mode bit 1 or 2:
// per glyph little-endian 16-bit code points, FFFEh starting sequences, FFFFh ending.
bool parse_psf1(const std::vector<std::uint8_t>& bytes, PsfFont& font, Fault& fault) {
  constexpr std::size_t HEADER = 4;
  if (bytes.size() < HEADER) {
    fault.reason = "truncated PSF1 header";
    return false;
  }
  const std::uint8_t mode = bytes[2];
  const std::uint8_t charsize = bytes[3];
  if ((mode & ~0x07) != 0) {
    fault.reason = "unknown PSF1 mode " + std::to_string(mode);
    return false;
  }
  if (charsize == 0) {
    fault.reason = "PSF1 glyphs of 0 bytes";
    return false;
  }
  font.width = 8;
  font.height = charsize;
  font.row_bytes = 1;
  font.glyph_count = (mode & 0x01) != 0 ? 512 : 256;
  const std::size_t glyph_bytes = font.glyph_count * charsize;
  if (bytes.size() - HEADER < glyph_bytes) {
    fault.reason = "truncated: " + std::to_string(font.glyph_count) + " glyphs of " +
                   std::to_string(charsize) + " bytes need " + std::to_string(HEADER + glyph_bytes) +
                   " bytes, the file has " + std::to_string(bytes.size());
    return false;
  }
  font.glyph_data.assign(bytes.begin() + HEADER,
                         bytes.begin() + static_cast<std::ptrdiff_t>(HEADER + glyph_bytes));
  font.unicode.clear();
  if ((mode & 0x06) == 0) return true;

  font.unicode.resize(font.glyph_count);
  std::size_t at = HEADER + glyph_bytes;
  for (std::size_t index = 0; index < font.glyph_count; ++index) {
    bool in_sequence = false;
    for (;;) {
      if (bytes.size() - at < 2) {
        fault.reason = "truncated Unicode table (it ends at glyph " + std::to_string(index) + ")";
        return false;
      }
      const char32_t value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.unicode[index].push_back(value);
      }
    }
  }
  return true;
}

// PSF2: magic 72h B5h 4Ah 86h, then little-endian 32-bit version (0), header
// size, flags (bit 0: Unicode table), glyph count, bytes per glyph, height,
// width. The Unicode table holds per glyph UTF-8 characters, FEh starting
// sequences, FFh ending.
bool parse_psf2(const std::vector<std::uint8_t>& bytes, PsfFont& font, Fault& fault) {
  constexpr std::size_t HEADER = 32;
  if (bytes.size() < HEADER) {
    fault.reason = "truncated PSF2 header";
    return false;
  }
  const std::uint32_t version = little_32(bytes, 4);
  const std::uint32_t header_size = little_32(bytes, 8);
  const std::uint32_t flags = little_32(bytes, 12);
  const std::uint32_t count = little_32(bytes, 16);
  const std::uint32_t charsize = little_32(bytes, 20);
  const std::uint32_t height = little_32(bytes, 24);
  const std::uint32_t width = little_32(bytes, 28);
  if (version != 0) {
    fault.reason = "unknown PSF2 version " + std::to_string(version);
    return false;
  }
  if (header_size < HEADER || header_size > bytes.size()) {
    fault.reason = "bad PSF2 header size " + std::to_string(header_size);
    return false;
  }
  if (width == 0 || height == 0 || width > 64 || height > 64 || count == 0 || count > 65536) {
    fault.reason = "bad PSF2 font size (" + std::to_string(count) + " glyphs of " + std::to_string(width) +
                   "x" + std::to_string(height) + ")";
    return false;
  }
  const std::size_t row_bytes = (width + 7) / 8;
  if (charsize != row_bytes * height) {
    fault.reason = "PSF2 glyphs of " + std::to_string(charsize) + " bytes do not fit " +
                   std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  const std::size_t glyph_bytes = static_cast<std::size_t>(count) * charsize;  // at most 2^16 * 512
  if (bytes.size() - header_size < glyph_bytes) {
    fault.reason = "truncated: " + std::to_string(count) + " glyphs of " + std::to_string(charsize) +
                   " bytes need " + std::to_string(header_size + glyph_bytes) + " bytes, the file has " +
                   std::to_string(bytes.size());
    return false;
  }
  font.width = width;
  font.height = height;
  font.row_bytes = row_bytes;
  font.glyph_count = count;
  const auto glyphs_begin = bytes.begin() + static_cast<std::ptrdiff_t>(header_size);
  font.glyph_data.assign(glyphs_begin, glyphs_begin + static_cast<std::ptrdiff_t>(glyph_bytes));
  font.unicode.clear();
  if ((flags & 0x01) == 0) return true;

  font.unicode.resize(count);
  const std::string_view table(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t at = header_size + glyph_bytes;
  for (std::size_t index = 0; index < count; ++index) {
    bool in_sequence = false;
    for (;;) {
      if (at >= bytes.size()) {
        fault.reason = "truncated Unicode table (it ends at glyph " + std::to_string(index) + ")";
        return false;
      }
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        ++at;
        in_sequence = true;
        continue;
      }
      const pc::Utf8Decoded decoded = pc::utf8_decode(table, at);
      if (decoded.status != pc::Utf8Status::character) {
        fault.reason = "malformed UTF-8 in the Unicode table at byte " + std::to_string(at);
        return false;
      }
      at += decoded.length;
      if (!in_sequence) font.unicode[index].push_back(decoded.character);
    }
  }
  return true;
}

bool parse_psf(const std::vector<std::uint8_t>& bytes, PsfFont& font, Fault& fault) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_psf1(bytes, font, fault);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86) {
    return parse_psf2(bytes, font, fault);
  }
  fault.reason = "not a PSF font";
  return false;
}

// Reads and parses one font file and checks its glyph size and count.
bool load_font(const std::string& directory, const FontFile& file, std::size_t height, bool needs_unicode,
               PsfFont& font, std::string& error) {
  const std::string path = directory + "/" + file.name;
  Fault fault;
  std::vector<std::uint8_t> bytes;
  bool good = read_gzip(path, bytes, fault) && parse_psf(bytes, font, fault);
  if (good && (font.width != 8 || font.height != height)) {
    fault.reason = "its glyphs are " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                   ", not 8x" + std::to_string(height);
    good = false;
  }
  if (good && font.glyph_count < 256) {
    fault.reason = "it has " + std::to_string(font.glyph_count) + " glyphs, not 256";
    good = false;
  }
  if (good && needs_unicode && font.unicode.empty()) {
    fault.reason = "it has no Unicode table";
    good = false;
  }
  if (!good) {
    error = "cannot read " + std::string(file.description) + " " + path + ": " + fault.reason + " (" +
            (fault.missing ? "install" : "reinstall") + " the Debian package " + file.package + ")";
  }
  return good;
}

template <std::size_t HEIGHT>
void copy_glyph(const PsfFont& font, std::size_t index, std::array<std::uint8_t, HEIGHT>& glyph) {
  std::memcpy(glyph.data(), font.glyph(index), HEIGHT);
}

}  // namespace

std::unique_ptr<VgaFonts> read_vga_fonts(const std::string& font_directory, std::string& error) {
  PsfFont font_8x16;
  PsfFont font_8x8;
  PsfFont font_8x8_unicode;
  if (!load_font(font_directory, FONT_8X16, 16, false, font_8x16, error) ||
      !load_font(font_directory, FONT_8X8, 8, false, font_8x8, error) ||
      !load_font(font_directory, FONT_8X8_UNICODE, 8, true, font_8x8_unicode, error)) {
    return nullptr;
  }
  auto fonts = std::make_unique<VgaFonts>();
  for (std::size_t code = 0; code < 256; ++code) {
    copy_glyph(font_8x16, code, fonts->glyphs_8x16[code]);
    copy_glyph(font_8x8, code, fonts->glyphs_8x8[code]);
  }
  // Where code page 865 differs from 437.
  constexpr struct {
    std::uint8_t code;
    char32_t character;
    const char* name;
  } CP437_ONLY[] = {{0x9B, U'\u00A2', "U+00A2"}, {0x9D, U'\u00A5', "U+00A5"}, {0xAF, U'\u00BB', "U+00BB"}};
  for (const auto& patch : CP437_ONLY) {
    const auto index = font_8x8_unicode.glyph_of(patch.character);
    if (!index) {
      error = "cannot read " + std::string(FONT_8X8_UNICODE.description) + " " + font_directory + "/" +
              FONT_8X8_UNICODE.name + ": it has no glyph for " + patch.name +
              " (reinstall the Debian package " + FONT_8X8_UNICODE.package + ")";
      return nullptr;
    }
    copy_glyph(font_8x8_unicode, *index, fonts->glyphs_8x8[patch.code]);
  }
  return fonts;
}

}  // namespace vga_fonts
