// The build-time reader of the VGA fonts from the console fonts, and every way
// a font file can be wrong: missing, truncated, garbage, the wrong size, no
// Unicode table. The faults are made real with font files of the test's own in
// a temporary directory, read through read_vga_fonts(directory) and by the
// tool the build runs.
#include "tools/vga_fonts/console_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "pc/screen/utf8.h"
#include "tests/support/program_run.h"

namespace vga_fonts {
namespace {

using pc::VgaFonts;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The directory of the installed fonts, fixed when the tests are compiled. Tests read it and copy
// from it; whatever they change, they change in their own temporary directory.
const std::string FONTS = CONSOLE_FONT_DIRECTORY;

// Unpacks the whole file in 4096-byte chunks. gzread gives 0 at the end of the data and -1 on an
// error, and either ends the loop. A file that is not gzip comes back byte for byte.
Bytes read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in void
  // functions. The early return below stands in for it and gives an empty vector.
  EXPECT_NE(file, nullptr) << path;
  Bytes bytes;
  if (file == nullptr) return bytes;
  std::uint8_t chunk[4096];
  int count = 0;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  gzclose(file);
  return bytes;
}

// Writes the bytes as they are, over what was there. It serves both for damaged gzip streams and
// for uncompressed fonts.
void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Used where the fault is to lie in the font itself: the gzip stream around it is whole, so
// unpacking succeeds and the font checks see the damage. A failed ASSERT leaves this helper only,
// not the test that called it.
void write_gzip_file(const fs::path& path, const Bytes& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  // Closing flushes the last compressed data and the gzip trailer, so a write error may show only
  // here.
  ASSERT_EQ(gzclose(file), Z_OK);
}

// The compressed bytes, not unpacked, for the tests that damage the gzip stream itself.
Bytes raw_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A PSF1 font's glyph, straight from the file's bytes.
Bytes psf1_glyph(const Bytes& font, std::size_t index) {
  // A PSF1 header has 4 bytes: two of magic, the mode, and the bytes per glyph. Glyphs follow
  // without gaps, so with 16 bytes each, glyph 2 takes bytes 36 to 51.
  const std::size_t size = font[3];
  return Bytes(font.begin() + 4 + static_cast<std::ptrdiff_t>(index * size),
               font.begin() + 4 + static_cast<std::ptrdiff_t>((index + 1) * size));
}

// A PSF1 font's glyph for `character`, through its Unicode table.
Bytes psf1_glyph_of(const Bytes& font, char32_t character) {
  // Mode bit 0 means 512 glyphs, else 256. The table starts right after the last glyph: for 512
  // glyphs of 8 bytes, at 4 + 4096 = 4100.
  const std::size_t count = (font[2] & 1) != 0 ? 512 : 256;
  std::size_t at = 4 + count * font[3];
  for (std::size_t index = 0; index < count; ++index) {
    for (;;) {
      // Entries are 16-bit little-endian, so A2 00 reads as 0x00A2. 0xFFFF closes one glyph's list
      // and moves on to the next index. at() throws if the table ends early, instead of reading
      // past it.
      const unsigned value = font.at(at) | font.at(at + 1) << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == character) return psf1_glyph(font, index);
    }
  }
  // Records the failure without stopping the test; the empty glyph returned then fails the
  // caller's comparison too.
  ADD_FAILURE() << "no glyph for " << static_cast<unsigned>(character);
  return {};
}

// Turns a fixed-size glyph array into a vector, so that 8-byte and 16-byte glyphs alike compare
// with slices of a file.
template <std::size_t N>
Bytes bytes_of(const std::array<std::uint8_t, N>& glyph) {
  return Bytes(glyph.begin(), glyph.end());
}

// The fonts read from the installed files, once.
const VgaFonts* installed_fonts(std::string& error) {
  // read_error must come before fonts, whose initializer writes to it. The read happens in the
  // first call; later calls give the same pointer and a copy of the same error. The static owns
  // the fonts, so callers must not delete them.
  static std::string read_error;
  static const std::unique_ptr<VgaFonts> fonts = read_vga_fonts(FONTS, read_error);
  error = read_error;
  return fonts.get();
}

// A temporary font directory with copies of the three real files.
class FontDirectory : public ::testing::Test {
 protected:
  // Each test gets its own copies because most go on to delete, cut or overwrite them. As all
  // three files start out good, the fault a test makes is the only one.
  void SetUp() override {
    directory_ = test_support::fresh_directory("console_fonts");
    for (const char* name : {"default8x16.psf.gz", "cp865-8x8.psf.gz", "Uni2-VGA8.psf.gz"}) {
      fs::copy_file(fs::path(FONTS) / name, directory_ / name);
    }
  }

  // Loads from the directory, expecting a failure; returns the error.
  std::string failure() {
    // Also holds every error to a single line: the tool prints it behind its own name as one line
    // of the build's output.
    std::string error;
    EXPECT_EQ(read_vga_fonts(directory_.string(), error), nullptr);
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    return error;
  }

  // Set in SetUp. There is no TearDown, since fresh_directory's folder goes by itself when the
  // test ends.
  fs::path directory_;
};

// Glyph position equals character code in both files, so no table is needed to look glyphs up
// here.
TEST(ConsoleFonts, TheFontsAreTheFilesGlyphs) {
  std::string error;
  const VgaFonts* fonts = installed_fonts(error);
  ASSERT_NE(fonts, nullptr) << error;
  const Bytes font_8x16 = read_gzip_file(FONTS + "/default8x16.psf.gz");
  const Bytes font_8x8 = read_gzip_file(FONTS + "/cp865-8x8.psf.gz");
  for (std::size_t code = 0; code < 256; ++code) {
    EXPECT_EQ(bytes_of(fonts->glyphs_8x16[code]), psf1_glyph(font_8x16, code)) << code;
    // These three codes do not come from the cp865 file; the next test checks where they do come
    // from.
    if (code != 0x9B && code != 0x9D && code != 0xAF) {
      EXPECT_EQ(bytes_of(fonts->glyphs_8x8[code]), psf1_glyph(font_8x8, code)) << code;
    }
  }
}

TEST(ConsoleFonts, The8x8FontHasCp437sCentYenAndGuillemet) {
  std::string error;
  const VgaFonts* fonts = installed_fonts(error);
  ASSERT_NE(fonts, nullptr) << error;
  const Bytes cp865 = read_gzip_file(FONTS + "/cp865-8x8.psf.gz");
  const Bytes unicode = read_gzip_file(FONTS + "/Uni2-VGA8.psf.gz");
  const struct {
    std::uint8_t code;
    char32_t character;
  } patched[] = {{0x9B, U'\u00A2'}, {0x9D, U'\u00A5'}, {0xAF, U'\u00BB'}};
  for (const auto& [code, character] : patched) {
    // Shows first that cp865 has another glyph at this code. Without that, the check below could
    // pass though nothing had been replaced.
    EXPECT_NE(bytes_of(fonts->glyphs_8x8[code]), psf1_glyph(cp865, code)) << int{code};
    EXPECT_EQ(bytes_of(fonts->glyphs_8x8[code]), psf1_glyph_of(unicode, character)) << int{code};
  }
}

// The baseline for the tests below: untouched copies load, so a failure there comes from the
// change the test made.
TEST_F(FontDirectory, ACopyOfTheRealFilesLoads) {
  std::string error;
  const auto fonts = read_vga_fonts(directory_.string(), error);
  ASSERT_NE(fonts, nullptr) << error;
  std::string installed_error;
  const VgaFonts* installed = installed_fonts(installed_error);
  ASSERT_NE(installed, nullptr) << installed_error;
  EXPECT_EQ(fonts->glyphs_8x16, installed->glyphs_8x16);
  EXPECT_EQ(fonts->glyphs_8x8, installed->glyphs_8x8);
}

// The whole message is compared: which font, its path, the reason and the remedy. A file that is
// absent says "install"; one that is there with bad contents says "reinstall".
TEST_F(FontDirectory, Missing8x16Font) {
  fs::remove(directory_ / "default8x16.psf.gz");
  EXPECT_EQ(failure(), "cannot read the VGA 8x16 font " + (directory_ / "default8x16.psf.gz").string() +
                           ": no such file (install the Debian package console-data)");
}

TEST_F(FontDirectory, Missing8x8Font) {
  fs::remove(directory_ / "cp865-8x8.psf.gz");
  EXPECT_EQ(failure(), "cannot read the VGA 8x8 font " + (directory_ / "cp865-8x8.psf.gz").string() +
                           ": no such file (install the Debian package console-data)");
}

TEST_F(FontDirectory, MissingUnicodeFont) {
  fs::remove(directory_ / "Uni2-VGA8.psf.gz");
  EXPECT_EQ(failure(), "cannot read the VGA 8x8 Unicode font " + (directory_ / "Uni2-VGA8.psf.gz").string() +
                           ": no such file (install the Debian package console-setup-linux)");
}

// With all three files absent there is still one error, and it names the 8x16 font, so that font's
// failure is the one that gets reported first.
TEST_F(FontDirectory, AMissingDirectoryNamesTheFirstFile) {
  const std::string missing = directory_.string() + "/nowhere";
  std::string error;
  EXPECT_EQ(read_vga_fonts(missing, error), nullptr);
  EXPECT_EQ(error, "cannot read the VGA 8x16 font " + missing +
                       "/default8x16.psf.gz: no such file (install the Debian package console-data)");
}

// On Linux a directory can be opened for reading and only the read fails, so this needs a reason
// of its own beside "no such file".
TEST_F(FontDirectory, ADirectoryInPlaceOfTheFile) {
  fs::remove(directory_ / "default8x16.psf.gz");
  fs::create_directory(directory_ / "default8x16.psf.gz");
  const std::string error = failure();
  EXPECT_NE(error.find("default8x16.psf.gz: is a directory"), std::string::npos) << error;
  EXPECT_NE(error.find("console-data"), std::string::npos) << error;
}

TEST_F(FontDirectory, AnUnreadableFile) {
  // Permission bits do not hold root back, so the fault cannot be made when the tests run as root.
  // The folder can still be removed afterwards: deleting a file needs write permission on its
  // directory, not on the file.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fs::permissions(directory_ / "cp865-8x8.psf.gz", fs::perms::none);
  const std::string error = failure();
  EXPECT_NE(error.find("cp865-8x8.psf.gz: permission denied (install"), std::string::npos) << error;
}

TEST_F(FontDirectory, GarbageIsNotAFont) {
  // Without the gzip magic zlib hands these 12 bytes through unchanged, so it is the check of the
  // PSF magic that rejects them, not the unpacking.
  write_file(directory_ / "default8x16.psf.gz",
             Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'});
  EXPECT_EQ(failure(), "cannot read the VGA 8x16 font " + (directory_ / "default8x16.psf.gz").string() +
                           ": not a PSF font (reinstall the Debian package console-data)");
}

TEST_F(FontDirectory, AnEmptyFile) {
  // Unpacking nothing is no gzip error either: an empty file is reported as one that is not a
  // font.
  write_file(directory_ / "Uni2-VGA8.psf.gz", {});
  const std::string error = failure();
  EXPECT_NE(error.find("Uni2-VGA8.psf.gz: not a PSF font (reinstall the Debian package console-setup-linux)"),
            std::string::npos)
      << error;
}

TEST_F(FontDirectory, TruncatedGlyphs) {
  Bytes font = read_gzip_file(FONTS + "/default8x16.psf.gz");
  // The full glyphs need 4 + 256 * 16 = 4100 bytes. At 1000 the header is intact, so the reader
  // knows the size to expect and can give both numbers.
  font.resize(1000);
  write_gzip_file(directory_ / "default8x16.psf.gz", font);
  EXPECT_EQ(failure(), "cannot read the VGA 8x16 font " + (directory_ / "default8x16.psf.gz").string() +
                           ": truncated: 256 glyphs of 16 bytes need 4100 bytes, the file has 1000"
                           " (reinstall the Debian package console-data)");
}

TEST_F(FontDirectory, TruncatedUnicodeTable) {
  Bytes font = read_gzip_file(FONTS + "/Uni2-VGA8.psf.gz");
  // Cuts 10 bytes into the table, at 4106. All glyphs are present, so their check passes; but 512
  // lists need at least a 2-byte end mark each, which 10 bytes cannot hold.
  font.resize(4 + 512 * 8 + 10);
  write_gzip_file(directory_ / "Uni2-VGA8.psf.gz", font);
  const std::string error = failure();
  EXPECT_NE(error.find("Uni2-VGA8.psf.gz: truncated Unicode table"), std::string::npos) << error;
}

TEST_F(FontDirectory, TruncatedGzipStream) {
  Bytes compressed = raw_file(directory_ / "cp865-8x8.psf.gz");
  // Half of the compressed stream, so it stops inside the packed data and has lost its trailer.
  compressed.resize(compressed.size() / 2);
  write_file(directory_ / "cp865-8x8.psf.gz", compressed);
  const std::string error = failure();
  EXPECT_NE(error.find("cp865-8x8.psf.gz: truncated or corrupt gzip data"), std::string::npos) << error;
  EXPECT_NE(error.find("(reinstall the Debian package console-data)"), std::string::npos) << error;
}

TEST_F(FontDirectory, CorruptGzipData) {
  Bytes compressed = raw_file(directory_ / "default8x16.psf.gz");
  // Flips bits in every seventh byte, from beyond the fixed 10-byte gzip header up to the 8-byte
  // trailer. The trailer keeps its checksum and length, which the damaged data then cannot match.
  // XOR with a nonzero value changes each byte it touches.
  for (std::size_t at = 20; at < compressed.size() - 8; at += 7) compressed[at] ^= 0x5A;
  write_file(directory_ / "default8x16.psf.gz", compressed);
  const std::string error = failure();
  EXPECT_NE(error.find("corrupt gzip data"), std::string::npos) << error;
}

TEST_F(FontDirectory, TheWrongSizeOfFont) {
  // A well-formed font under the wrong name, so only the check of the glyph size can reject it.
  // SetUp already put a file here, and copy_file would fail without overwrite_existing.
  fs::copy_file(fs::path(FONTS) / "cp865-8x8.psf.gz", directory_ / "default8x16.psf.gz",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(failure(), "cannot read the VGA 8x16 font " + (directory_ / "default8x16.psf.gz").string() +
                           ": its glyphs are 8x8, not 8x16 (reinstall the Debian package console-data)");
}

TEST_F(FontDirectory, AUnicodeFontWithoutItsTable) {
  // The cp865 font is 8x8 as well and passes the size check; what it lacks is the table by which
  // the three replacement glyphs are found.
  fs::copy_file(fs::path(FONTS) / "cp865-8x8.psf.gz", directory_ / "Uni2-VGA8.psf.gz",
                fs::copy_options::overwrite_existing);
  const std::string error = failure();
  EXPECT_NE(error.find("Uni2-VGA8.psf.gz: it has no Unicode table"), std::string::npos) << error;
}

TEST_F(FontDirectory, AUnicodeFontWithoutTheCentSign) {
  Bytes font = read_gzip_file(FONTS + "/Uni2-VGA8.psf.gz");
  // Replace every U+00A2 in the table by U+0000.
  for (std::size_t at = 4 + 512 * 8; at + 1 < font.size(); at += 2) {
    // Going two bytes at a time keeps to whole entries, so an A2 that is the high byte of one
    // entry is not taken for a cent sign. The table keeps its length and end marks; only the
    // lookup of U+00A2 fails.
    if (font[at] == 0xA2 && font[at + 1] == 0x00) font[at] = 0x00;
  }
  write_gzip_file(directory_ / "Uni2-VGA8.psf.gz", font);
  EXPECT_EQ(failure(), "cannot read the VGA 8x8 Unicode font " + (directory_ / "Uni2-VGA8.psf.gz").string() +
                           ": it has no glyph for U+00A2 (reinstall the Debian package console-setup-linux)");
}

TEST_F(FontDirectory, AnUnknownPsf1Mode) {
  Bytes font = read_gzip_file(FONTS + "/default8x16.psf.gz");
  // Overwrites the whole mode byte. The message gives it in decimal, so 0x10 appears as 16.
  font[2] = 0x10;
  write_gzip_file(directory_ / "default8x16.psf.gz", font);
  const std::string error = failure();
  EXPECT_NE(error.find("unknown PSF1 mode 16"), std::string::npos) << error;
}

// Every prefix of every file is rejected, and none is read past its end
// (the sanitizer build would catch a read out of bounds). Written uncompressed:
// zlib reads a plain file as it is.
TEST_F(FontDirectory, EveryTruncationIsAnErrorNeverACrash) {
  for (const char* name : {"default8x16.psf.gz", "cp865-8x8.psf.gz", "Uni2-VGA8.psf.gz"}) {
    const Bytes font = read_gzip_file(FONTS + "/" + name);
    // Cuts at each length from 0 to 64, which covers the header, then at every 13th byte: 77, 90
    // and so on. The full length is left out because that file must load, as is checked after the
    // loop.
    for (std::size_t length = 0; length < font.size(); length += length < 64 ? 1 : 13) {
      write_file(directory_ / name, Bytes(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(length)));
      std::string error;
      ASSERT_EQ(read_vga_fonts(directory_.string(), error), nullptr) << name << " cut at " << length;
      ASSERT_NE(error.find(name), std::string::npos) << error;
    }
    // Puts the whole font back before the next name, so that the next round's errors can only be
    // about its own file.
    write_file(directory_ / name, font);
    std::string error;
    ASSERT_NE(read_vga_fonts(directory_.string(), error), nullptr) << error;
  }
}

// Damaged headers and tables (bytes overwritten at random, fixed seed) load or
// fail, but never crash or read out of bounds.
TEST_F(FontDirectory, DamagedFilesNeverCrash) {
  // mt19937 gives the same sequence for a seed on every platform, and plain % is used on it
  // because the standard distributions may differ between libraries. A failing trial can thus be
  // repeated.
  std::mt19937 random(437);
  for (const char* name : {"default8x16.psf.gz", "cp865-8x8.psf.gz", "Uni2-VGA8.psf.gz"}) {
    const Bytes font = read_gzip_file(FONTS + "/" + name);
    for (int trial = 0; trial < 300; ++trial) {
      Bytes damaged = font;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int change = 0; change < changes; ++change) {
        // Half the damage in the header, half anywhere (mostly the Unicode table).
        const std::size_t at = random() % 2 == 0 ? random() % 4 : random() % damaged.size();
        // May hit one place twice or write the value already there, so a trial can leave the font
        // intact. That is one reason why loading is an accepted outcome.
        damaged[at] = static_cast<std::uint8_t>(random());
      }
      // One trial in four is also cut, to a length from 0 to one below the full size.
      if (random() % 4 == 0) damaged.resize(random() % damaged.size());
      // Written uncompressed, so the damage reaches the font reader. In a gzip file it would have
      // to be packed anew or would be caught by the checksum first.
      write_file(directory_ / name, damaged);
      std::string error;
      const auto fonts = read_vga_fonts(directory_.string(), error);
      // The other two files are good, so an error that names one of them would be wrong.
      if (fonts == nullptr) {
        ASSERT_NE(error.find(name), std::string::npos) << error;
      }
    }
    write_file(directory_ / name, font);
  }
}

// A PSF2 font made from the PSF1 file: the same glyphs, the table in UTF-8.
Bytes psf2_of(const Bytes& psf1) {
  const std::size_t count = (psf1[2] & 1) != 0 ? 512 : 256;
  const std::size_t size = psf1[3];
  // The magic of PSF2, written byte by byte; put_32 then appends the remaining seven header
  // fields.
  Bytes out{0x72, 0xB5, 0x4A, 0x86};
  auto put_32 = [&out](std::uint32_t value) {
    // Lowest byte first: 512 becomes 00 02 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  // Either of mode bits 0x02 and 0x04 says that a Unicode table follows the glyphs.
  const bool table = (psf1[2] & 0x06) != 0;
  // In order from offset 4: version, header size, flags (1 for a table), glyph count, bytes per
  // glyph, height and width. The size goes in twice because a row 8 pixels wide is one byte, so
  // bytes per glyph equal the height.
  put_32(0);
  put_32(32);
  put_32(table ? 1 : 0);
  put_32(static_cast<std::uint32_t>(count));
  put_32(static_cast<std::uint32_t>(size));
  put_32(static_cast<std::uint32_t>(size));
  put_32(8);
  out.insert(out.end(), psf1.begin() + 4, psf1.begin() + 4 + static_cast<std::ptrdiff_t>(count * size));
  if (!table) return out;
  for (std::size_t at = 4 + count * size; at + 1 < psf1.size(); at += 2) {
    const unsigned value = psf1[at] | psf1[at + 1] << 8;
    // The 16-bit marks FFFF (end of a glyph's list) and FFFE (start of a sequence) become single
    // bytes FF and FE, which never occur in UTF-8. Other values are encoded: 00A2 becomes C2 A2.
    if (value == 0xFFFF) {
      out.push_back(0xFF);
    } else if (value == 0xFFFE) {
      out.push_back(0xFE);
    } else {
      for (const char byte : pc::utf8_encode(value)) out.push_back(static_cast<std::uint8_t>(byte));
    }
  }
  return out;
}

// The file names stay the same while the format changes, so the reader has to tell PSF1 from PSF2
// by the contents.
TEST_F(FontDirectory, Psf2FontsLoadToo) {
  for (const char* name : {"default8x16.psf.gz", "cp865-8x8.psf.gz", "Uni2-VGA8.psf.gz"}) {
    write_gzip_file(directory_ / name, psf2_of(read_gzip_file(FONTS + "/" + name)));
  }
  std::string error;
  const auto fonts = read_vga_fonts(directory_.string(), error);
  ASSERT_NE(fonts, nullptr) << error;
  const VgaFonts* installed = installed_fonts(error);
  ASSERT_NE(installed, nullptr) << error;
  EXPECT_EQ(fonts->glyphs_8x16, installed->glyphs_8x16);
  EXPECT_EQ(fonts->glyphs_8x8, installed->glyphs_8x8);
}

TEST_F(FontDirectory, MalformedPsf2Fonts) {
  const Bytes good = psf2_of(read_gzip_file(FONTS + "/Uni2-VGA8.psf.gz"));
  // Unlike the one in psf2_of, this overwrites four bytes in place at a given offset and leaves
  // the length alone.
  const auto put_32 = [](Bytes& font, std::size_t at, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      font[at + static_cast<std::size_t>(shift / 8)] = static_cast<std::uint8_t>(value >> shift);
  };
  // Offsets into the PSF2 header: 4 version, 8 header size, 16 glyph count, 20 bytes per glyph, 24
  // height, 28 width. The huge values would overflow 32-bit sizes when multiplied or added. 60000
  // is believable in itself, but needs 480000 bytes of glyphs, so it fails as a truncation.
  const struct {
    std::size_t field;
    std::uint32_t value;
    const char* reason;
  } faults[] = {
      {4, 1, "unknown PSF2 version 1"},
      {8, 0xFFFFFFF0u, "bad PSF2 header size"},
      {8, 8, "bad PSF2 header size 8"},
      {16, 0xFFFFFFFFu, "bad PSF2 font size"},
      {16, 0, "bad PSF2 font size"},
      {20, 9, "PSF2 glyphs of 9 bytes do not fit 8x8"},
      {24, 0x80000000u, "bad PSF2 font size"},
      {28, 0, "bad PSF2 font size"},
      {16, 60000, "truncated: 60000 glyphs of 8 bytes"},
  };
  for (const auto& fault : faults) {
    // A new copy for each case, so faults do not pile up.
    Bytes font = good;
    put_32(font, fault.field, fault.value);
    write_file(directory_ / "Uni2-VGA8.psf.gz", font);
    const std::string error = failure();
    EXPECT_NE(error.find(fault.reason), std::string::npos) << error;
  }
  // Malformed UTF-8 at the start of the table: a byte that does not continue,
  // an overlong NUL, a surrogate, a value past U+10FFFF.
  const Bytes broken[] = {{0xC3, 0x28}, {0xC0, 0x80}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}};
  for (const Bytes& sequence : broken) {
    Bytes font = good;
    // The table begins at 32 + 512 * 8 = 4128, the offset the error must give. Decoded without
    // checks, the last three sequences would be 0, U+D800 and U+110000.
    std::copy(sequence.begin(), sequence.end(), font.begin() + 32 + 512 * 8);
    write_file(directory_ / "Uni2-VGA8.psf.gz", font);
    EXPECT_NE(failure().find("malformed UTF-8 in the Unicode table at byte 4128"), std::string::npos)
        << int{sequence[0]};
  }
  // Every truncation.
  for (std::size_t length = 0; length < good.size(); length += length < 64 ? 1 : 11) {
    // Single-byte steps up to 64 take in the 32-byte header and the first glyphs; steps of 11
    // cover the rest and the table.
    write_file(directory_ / "Uni2-VGA8.psf.gz",
               Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    std::string error;
    ASSERT_EQ(read_vga_fonts(directory_.string(), error), nullptr) << length;
  }
}

// The tool the build runs, as the build runs it.
test_support::CommandRun run_compiler(const fs::path& font_directory, const fs::path& output) {
  // The tool comes from the build tree, so it has to be built before these tests run. The two
  // paths are joined with spaces and are not quoted.
  const std::string tool = std::string(PC_BUILD_DIR) + "/tools/vga_fonts/vga_font_compiler";
  return test_support::run_command(tool + " " + font_directory.string() + " " + output.string());
}

TEST_F(FontDirectory, TheToolWritesTheTablesOfGoodFiles) {
  const fs::path output = directory_ / "vga_fonts.cpp";
  const auto run = run_compiler(directory_, output);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::ifstream in(output);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the line.
  EXPECT_EQ(source.rfind("// Generated by vga_font_compiler", 0), 0u) << source.substr(0, 200);
  EXPECT_NE(source.find("constinit const VgaFonts VGA_FONTS = {"), std::string::npos);
  // One line per glyph, the last of each font named by its code.
  std::size_t glyph_lines = 0;
  // Counts the text that ends a glyph's bytes and opens its comment; each search starts one past
  // the last match. Two fonts of 256 glyphs make 512.
  for (std::size_t at = 0; (at = source.find("}},  // ", at)) != std::string::npos; ++at) ++glyph_lines;
  EXPECT_EQ(glyph_lines, 512u);
  // DBh is the full block, so its 8 rows are all FF. With exactly eight bytes between the braces,
  // the text can match only in the 8x8 font.
  EXPECT_NE(source.find("{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // DBh"), std::string::npos);
  EXPECT_FALSE(fs::exists(output.string() + ".partial"));
}

// A fault stops the build: one line naming the file and the package, status 1,
// and no output, so the next build runs the tool again.
TEST_F(FontDirectory, TheToolFailsOnAMissingOrBadFileAndWritesNothing) {
  // DIR stands for the test's folder, whose name is known only at run time; it is filled in before
  // the comparison.
  const struct {
    const char* name;
    bool remove;  // else garbage in its place
    const char* error;
  } cases[] = {
      {"Uni2-VGA8.psf.gz", true,
       "cannot read the VGA 8x8 Unicode font DIR/Uni2-VGA8.psf.gz: no such file"
       " (install the Debian package console-setup-linux)"},
      {"default8x16.psf.gz", false,
       "cannot read the VGA 8x16 font DIR/default8x16.psf.gz: not a PSF font"
       " (reinstall the Debian package console-data)"},
  };
  const fs::path output = directory_ / "vga_fonts.cpp";
  for (const auto& fault : cases) {
    if (fault.remove) {
      fs::remove(directory_ / fault.name);
    } else {
      write_file(directory_ / fault.name, Bytes{'n', 'o', 'p', 'e'});
    }
    const auto run = run_compiler(directory_, output);
    EXPECT_EQ(run.status, 1) << fault.name;
    std::string expected = fault.error;
    expected.replace(expected.find("DIR"), 3, directory_.string());
    // Compares all of standard error, so a second line or a missing line end would fail as well.
    EXPECT_EQ(run.errors, "vga_font_compiler: " + expected + "\n");
    EXPECT_FALSE(fs::exists(output)) << fault.name;
    EXPECT_FALSE(fs::exists(output.string() + ".partial")) << fault.name;
    // Restores the file, whether it was removed or overwritten, so the next case has a single
    // fault.
    fs::copy_file(fs::path(FONTS) / fault.name, directory_ / fault.name,
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace vga_fonts
