#include "pc/terminal/pixel_output.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/terminal/decimal.h"

namespace pc::terminal {
namespace {

constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr std::size_t KITTY_CHUNK = 4096;  // base64 bytes per APC, as kitty asks

std::array<Rgb888, DAC_REGISTERS> colours_of(const Picture& picture) {
  std::array<Rgb888, DAC_REGISTERS> colours;
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index)
    colours[index] = to_rgb888((*picture.dac)[index]);
  return colours;
}

// A sixel register's level: percent of full, the nearest to the 6-bit level.
unsigned percent_of(std::uint8_t level6) {
  return (static_cast<unsigned>(level6 & 0x3F) * 100 + 31) / 63;
}

// One row of sixels for one register, run-length encoded: ! count sixel.
void append_sixel_run(const std::uint8_t* bits, int length, std::string& out) {
  int at = 0;
  while (at < length) {
    const std::uint8_t value = bits[at];
    int run = 1;
    while (at + run < length && bits[at + run] == value) ++run;
    const char sixel = static_cast<char>('?' + value);
    if (run > 3) {
      out += '!';
      append_number(out, static_cast<unsigned>(run));
      out += sixel;
    } else {
      out.append(static_cast<std::size_t>(run), sixel);
    }
    at += run;
  }
}

void append_base64(const std::uint8_t* data, std::size_t length, std::string& out) {
  static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t at = 0;
  for (; at + 3 <= length; at += 3) {
    const unsigned group = unsigned{data[at]} << 16 | unsigned{data[at + 1]} << 8 | data[at + 2];
    out += DIGITS[group >> 18];
    out += DIGITS[group >> 12 & 63];
    out += DIGITS[group >> 6 & 63];
    out += DIGITS[group & 63];
  }
  if (length - at == 1) {
    const unsigned group = unsigned{data[at]} << 16;
    out += DIGITS[group >> 18];
    out += DIGITS[group >> 12 & 63];
    out += "==";
  } else if (length - at == 2) {
    const unsigned group = unsigned{data[at]} << 16 | unsigned{data[at + 1]} << 8;
    out += DIGITS[group >> 18];
    out += DIGITS[group >> 12 & 63];
    out += DIGITS[group >> 6 & 63];
    out += '=';
  }
}

}  // namespace

PicturePlacement place_picture(int columns, int rows, int cell_width, int cell_height) {
  cell_width = std::max(cell_width, 1);
  cell_height = std::max(cell_height, 1);
  const double across = static_cast<double>(columns * cell_width) / PICTURE_WIDTH;
  const double down = static_cast<double>(rows * cell_height) / (PICTURE_WIDTH * 3 / 4);
  double scale = std::min(across, down);
  if (scale >= 1) scale = std::min(std::floor(scale), 2.0);
  PicturePlacement placement;
  placement.width = std::max(1, static_cast<int>(PICTURE_WIDTH * scale));
  placement.height = std::max(1, static_cast<int>(PICTURE_WIDTH * 3 / 4 * scale));
  placement.columns = (placement.width + cell_width - 1) / cell_width;
  placement.rows = (placement.height + cell_height - 1) / cell_height;
  return placement;
}

void half_block_frame(const Picture& picture, int columns, int rows, double cell_aspect, TextFrame& frame) {
  // Cells w x h show a 4:3 picture when w = 4/3 * h * cell_aspect.
  const int high = std::max(1, std::min(rows, static_cast<int>(columns * 3 / (4 * cell_aspect))));
  const int wide = std::clamp(static_cast<int>(std::lround(4.0 / 3.0 * high * cell_aspect)), 1, columns);
  frame.resize(wide, high);
  frame.cursor = CursorForm::hidden;
  frame.cursor_column = 0;
  frame.cursor_row = 0;

  const std::array<Rgb888, DAC_REGISTERS> colours = colours_of(picture);
  const int dots_high = 2 * high;
  // Each dot of the terminal's picture is the average of the pixels it covers.
  const auto average = [&](int x, int y) {
    const int left = x * PICTURE_WIDTH / wide;
    const int right = std::max(left + 1, (x + 1) * PICTURE_WIDTH / wide);
    const int top = y * PICTURE_HEIGHT / dots_high;
    const int bottom = std::max(top + 1, (y + 1) * PICTURE_HEIGHT / dots_high);
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    for (int row = top; row < bottom; ++row) {
      const std::uint8_t* pixel = picture.pixels + row * PICTURE_WIDTH;
      for (int column = left; column < right; ++column) {
        const Rgb888& colour = colours[pixel[column]];
        red += colour.red;
        green += colour.green;
        blue += colour.blue;
      }
    }
    const auto count = static_cast<unsigned>((bottom - top) * (right - left));
    return Rgb888{static_cast<std::uint8_t>((red + count / 2) / count),
                  static_cast<std::uint8_t>((green + count / 2) / count),
                  static_cast<std::uint8_t>((blue + count / 2) / count)};
  };
  for (int row = 0; row < high; ++row) {
    for (int column = 0; column < wide; ++column) {
      frame.at(column, row) = Cell{0xDF, average(column, 2 * row), average(column, 2 * row + 1)};
    }
  }
}

void append_sixel(const Picture& picture, int width, int height, std::string& out) {
  std::array<bool, DAC_REGISTERS> used{};
  for (int at = 0; at < PICTURE_PIXELS; ++at) used[picture.pixels[at]] = true;

  // DCS 0 ; 1 ; 0 q: pixels no register paints stay as they are; then the
  // raster attributes " 1 ; 1 ; width ; height (square dots).
  out += "\x1bP0;1;0q\"1;1;";
  append_number(out, static_cast<unsigned>(width));
  out += ';';
  append_number(out, static_cast<unsigned>(height));
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index) {
    if (!used[index]) continue;
    const Rgb666& colour = (*picture.dac)[index];
    out += '#';
    append_number(out, static_cast<unsigned>(index));
    out += ";2;";
    append_number(out, percent_of(colour.red));
    out += ';';
    append_number(out, percent_of(colour.green));
    out += ';';
    append_number(out, percent_of(colour.blue));
  }

  std::vector<int> source_column(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) source_column[static_cast<std::size_t>(x)] = x * PICTURE_WIDTH / width;
  // One band of six dot rows at a time: for each register it uses, the bits of its dots.
  std::vector<std::uint8_t> bits(DAC_REGISTERS * static_cast<std::size_t>(width));
  std::vector<int> last_column(DAC_REGISTERS, -1);
  std::vector<std::uint8_t> band_colours;
  band_colours.reserve(DAC_REGISTERS);
  for (int band = 0; band * 6 < height; ++band) {
    for (std::uint8_t index : band_colours) {
      std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(index * static_cast<std::size_t>(width)), width,
                  0);
      last_column[index] = -1;
    }
    band_colours.clear();
    for (int line = 0; line < 6 && band * 6 + line < height; ++line) {
      const int y = (band * 6 + line) * PICTURE_HEIGHT / height;
      const std::uint8_t* row = picture.pixels + y * PICTURE_WIDTH;
      const auto bit = static_cast<std::uint8_t>(1 << line);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t index = row[source_column[static_cast<std::size_t>(x)]];
        if (last_column[index] < 0) band_colours.push_back(index);
        bits[index * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |= bit;
        last_column[index] = std::max(last_column[index], x);
      }
    }
    if (band > 0) out += '-';  // next band
    for (std::size_t i = 0; i < band_colours.size(); ++i) {
      const std::uint8_t index = band_colours[i];
      if (i > 0) out += '$';  // back to the band's start
      out += '#';
      append_number(out, index);
      append_sixel_run(bits.data() + index * static_cast<std::size_t>(width), last_column[index] + 1, out);
    }
  }
  out += "\x1b\\";
}

void append_kitty(const Picture& picture, int columns, int rows, std::string& out) {
  const std::array<Rgb888, DAC_REGISTERS> colours = colours_of(picture);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(PICTURE_PIXELS) * 3);
  for (int at = 0; at < PICTURE_PIXELS; ++at) {
    const Rgb888& colour = colours[picture.pixels[at]];
    rgb[static_cast<std::size_t>(at) * 3] = colour.red;
    rgb[static_cast<std::size_t>(at) * 3 + 1] = colour.green;
    rgb[static_cast<std::size_t>(at) * 3 + 2] = colour.blue;
  }
  uLongf packed_length = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_length);
  if (compress2(packed.data(), &packed_length, rgb.data(), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return;
  }
  std::string encoded;
  append_base64(packed.data(), packed_length, encoded);

  // a=T transmit and show, f=24 RGB, o=z zlib, i=1 p=1 the one picture (replaced
  // each time), q=2 no answers, C=1 the cursor stays, c/r the cells covered.
  for (std::size_t at = 0; at < encoded.size(); at += KITTY_CHUNK) {
    const bool more = at + KITTY_CHUNK < encoded.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,s=320,v=200,o=z,i=1,p=1,q=2,C=1,c=";
      append_number(out, static_cast<unsigned>(columns));
      out += ",r=";
      append_number(out, static_cast<unsigned>(rows));
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(encoded, at, KITTY_CHUNK);
    out += "\x1b\\";
  }
}

void append_kitty_delete(std::string& out) {
  out += "\x1b_Ga=d,d=i,i=1,q=2\x1b\\";
}

void append_tmux_passthrough(std::string_view sequence, std::string& out) {
  out += "\x1bPtmux;";
  for (char byte : sequence) {
    if (byte == '\x1b') out += '\x1b';
    out += byte;
  }
  out += "\x1b\\";
}

}  // namespace pc::terminal
