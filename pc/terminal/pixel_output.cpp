#include "pc/terminal/pixel_output.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/screen/scaling.h"
#include "pc/terminal/decimal.h"
#include "pc/terminal/escape_sequences.h"

namespace pc::terminal {
namespace {

constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr std::size_t KITTY_CHUNK = 4096;  // base64 bytes per APC, as kitty asks

// Converts each register once per frame, so the pixel loops only look a colour up.
std::array<Rgb888, DAC_REGISTERS> colours_of(const Picture& picture) {
  std::array<Rgb888, DAC_REGISTERS> colours;
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index)
    colours[index] = to_rgb888((*picture.dac)[index]);
  return colours;
}

// One row of sixels for one register, run-length encoded: ! count sixel.
void append_sixel_run(const std::uint8_t* bits, int length, std::string& out) {
  int at = 0;
  while (at < length) {
    const std::uint8_t value = bits[at];
    int run = 1;
    while (at + run < length && bits[at + run] == value) ++run;
    // Six bits give 0 to 63, which land on the printable characters from ? (no dot) to ~ (all
    // six).
    const char sixel = static_cast<char>('?' + value);
    // A run of three is as long written out as in the form !3x, so counting starts to pay at four.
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

// The tail is filled with zero bits and marked with =, so the byte 4Dh alone becomes TQ==. Data
// must therefore be encoded in a single call: a second call would leave the padding in the middle.
// Length 0 appends nothing.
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

namespace {

constexpr int SIXEL_BAND = 6;
// Colour registers used at most, as many as xterm has: more would only
// lengthen the picture with colours of a few pixels each.
constexpr int MOST_SIXEL_REGISTERS = 1024;
// A whole multiple of 320x240 is taken where it fills this share of the area.
constexpr double WHOLE_MULTIPLE_SHARE = 0.9;

// For each of `length` pixels, the dot of `dots` under its centre: each dot
// repeated as evenly as the scaling allows.
std::vector<int> nearest_dots(int dots, int length) {
  std::vector<int> source(static_cast<std::size_t>(std::max(length, 0)));
  for (int at = 0; at < length; ++at) {
    // The centre (at + 1/2) * dots / length, doubled to stay in whole numbers. Two dots over five
    // pixels give 0, 0, 1, 1, 1; the result stays below `dots` even for the last pixel.
    source[static_cast<std::size_t>(at)] =
        static_cast<int>((2 * static_cast<long long>(at) + 1) * dots / (2 * static_cast<long long>(length)));
  }
  return source;
}

// A sixel colour register's colour, in percent.
struct SixelColour {
  unsigned red = 0;
  unsigned green = 0;
  unsigned blue = 0;
};

// The registers a sixel picture uses, numbered from 0, and each DAC
// register's register.
struct SixelPalette {
  std::vector<SixelColour> colours;
  std::array<std::uint8_t, DAC_REGISTERS> register_of{};
};

// The DAC registers the picture uses, with the number of pixels of each.
struct UsedColour {
  std::uint8_t index = 0;
  unsigned pixels = 0;
};

// One register for each colour used where the terminal has enough; else the
// colours split (median cut) into `registers` groups: the group of the widest
// range of one component split at its pixels' median, until there are as
// many groups as registers or no group holds two colours; each group's
// register has its pixels' mean colour.
SixelPalette sixel_palette(const Picture& picture, int registers) {
  std::array<unsigned, DAC_REGISTERS> pixels{};
  for (int at = 0; at < PICTURE_PIXELS; ++at) ++pixels[picture.pixels[at]];
  std::vector<UsedColour> used;
  for (std::size_t index = 0; index < DAC_REGISTERS; ++index) {
    if (pixels[index] > 0) used.push_back(UsedColour{static_cast<std::uint8_t>(index), pixels[index]});
  }
  const auto level = [&picture](const UsedColour& colour, int component) {
    const Rgb666& dac = (*picture.dac)[colour.index];
    return component == 0 ? dac.red & 0x3F : component == 1 ? dac.green & 0x3F : dac.blue & 0x3F;
  };
  // Groups as [first, last) stretches of `used`.
  std::vector<std::pair<std::size_t, std::size_t>> groups{{0, used.size()}};
  const auto wanted = static_cast<std::size_t>(std::clamp(registers, 1, static_cast<int>(DAC_REGISTERS)));
  while (groups.size() < wanted) {
    int widest = -1;
    int widest_component = 0;
    std::size_t widest_group = 0;
    for (std::size_t group = 0; group < groups.size(); ++group) {
      const auto [first, last] = groups[group];
      if (last - first < 2) continue;
      for (int component = 0; component < 3; ++component) {
        int low = 63;
        int high = 0;
        for (std::size_t at = first; at < last; ++at) {
          low = std::min(low, level(used[at], component));
          high = std::max(high, level(used[at], component));
        }
        if (high - low > widest) {
          widest = high - low;
          widest_component = component;
          widest_group = group;
        }
      }
    }
    if (widest < 0) break;
    const auto [first, last] = groups[widest_group];
    const auto begin = used.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = used.begin() + static_cast<std::ptrdiff_t>(last);
    std::stable_sort(begin, end, [&](const UsedColour& a, const UsedColour& b) {
      return level(a, widest_component) < level(b, widest_component);
    });
    unsigned total = 0;
    for (auto at = begin; at != end; ++at) total += at->pixels;
    // The first colour past half of the group's pixels starts the second part,
    // which is never empty and never all.
    std::size_t split = first + 1;
    unsigned so_far = used[first].pixels;
    while (split + 1 < last && so_far * 2 < total) so_far += used[split++].pixels;
    groups[widest_group] = {first, split};
    groups.emplace_back(split, last);
  }
  SixelPalette palette;
  for (const auto& [first, last] : groups) {
    const auto number = static_cast<std::uint8_t>(palette.colours.size());
    std::array<unsigned long long, 3> sum{};
    unsigned long long total = 0;
    for (std::size_t at = first; at < last; ++at) {
      for (int component = 0; component < 3; ++component)
        sum[static_cast<std::size_t>(component)] +=
            1ULL * static_cast<unsigned>(level(used[at], component)) * used[at].pixels;
      total += used[at].pixels;
      palette.register_of[used[at].index] = number;
    }
    const auto percent = [total](unsigned long long levels) {
      return static_cast<unsigned>((levels * 100 + total * 63 / 2) / (total * 63));
    };
    palette.colours.push_back(SixelColour{percent(sum[0]), percent(sum[1]), percent(sum[2])});
  }
  return palette;
}

}  // namespace

PicturePlacement place_picture(PixelForm form, int columns, int rows, int cell_width, int cell_height,
                               PixelLimit limit) {
  cell_width = std::max(cell_width, 1);
  cell_height = std::max(cell_height, 1);
  const int area_width = std::max(columns, 1) * cell_width;
  int area_height = std::max(rows, 1) * cell_height;
  int fit_width = area_width;
  int fit_height = area_height;
  if (form == PixelForm::sixel) {
    area_height = std::max(area_height / SIXEL_BAND - 1, 1) * SIXEL_BAND;
    fit_height = area_height;
    // The image starts at its first cell's corner: the margin in that cell
    // (less than a cell) and the last band, rounded up to six rows, count.
    if (limit.width > 0) fit_width = std::min(fit_width, std::max(limit.width - (cell_width - 1), 1));
    if (limit.height > 0) {
      fit_height =
          std::min(fit_height, std::max(limit.height / SIXEL_BAND * SIXEL_BAND - (cell_height - 1), 1));
    }
  }
  // The largest 4:3 rectangle.
  int width = std::min(fit_width, fit_height * 4 / 3);
  int height = std::min(fit_height, width * 3 / 4);
  width = std::min(width, (height * 4 + 2) / 3);
  const int whole = std::min(width / PICTURE_WIDTH, height / (PICTURE_WIDTH * 3 / 4));
  const int whole_height = whole * PICTURE_WIDTH * 3 / 4;  // exact: 320 is a multiple of 4
  const double whole_share =
      static_cast<double>(whole * PICTURE_WIDTH) * whole_height / (static_cast<double>(width) * height);
  if (whole >= 1 && whole_share >= WHOLE_MULTIPLE_SHARE) {
    width = whole * PICTURE_WIDTH;
    height = whole_height;
  }
  PicturePlacement place;
  place.width = std::max(width, 1);
  place.height = std::max(height, 1);
  place.x = (area_width - place.width) / 2;
  place.y = (area_height - place.height) / 2;
  place.column = place.x / cell_width;
  place.row = place.y / cell_height;
  place.x_in_cell = place.x - place.column * cell_width;
  place.y_in_cell = place.y - place.row * cell_height;
  place.row_below = (place.y + place.height + cell_height - 1) / cell_height;
  return place;
}

namespace {

// The percent levels of a colour as one number, 7 bits each.
std::uint32_t sixel_key(const SixelColour& colour) {
  return colour.red << 14 | colour.green << 7 | colour.blue;
}

unsigned percent_of_level(std::uint8_t level8) {
  return (static_cast<unsigned>(level8) * 100 + 127) / 255;
}

// Each pixel's register, row by row: the one of the dot under its centre;
// then, where registers are left over, the pixels of the picture as the
// window smooths it (scaling.h) whose colours are commonest get registers of
// their own, and take those.
std::vector<std::uint16_t> sixel_registers(const Picture& picture, const PicturePlacement& place,
                                           int registers, SixelPalette& palette) {
  const std::vector<int> source_column = nearest_dots(PICTURE_WIDTH, place.width);
  const std::vector<int> source_row = nearest_dots(PICTURE_HEIGHT, place.height);
  const auto pixels = static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height);
  std::vector<std::uint16_t> shown(pixels);
  for (int y = 0; y < place.height; ++y) {
    const std::uint8_t* row = picture.pixels + source_row[static_cast<std::size_t>(y)] * PICTURE_WIDTH;
    std::uint16_t* line = shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(place.width);
    for (int x = 0; x < place.width; ++x)
      line[x] = palette.register_of[row[source_column[static_cast<std::size_t>(x)]]];
  }
  const int left_over = std::min(registers, MOST_SIXEL_REGISTERS) - static_cast<int>(palette.colours.size());
  if (left_over <= 0) return shown;

  RgbImage screen;
  screen.width = PICTURE_WIDTH;
  screen.height = PICTURE_HEIGHT;
  screen.pixels.resize(static_cast<std::size_t>(PICTURE_PIXELS));
  const std::array<Rgb888, DAC_REGISTERS> colours = colours_of(picture);
  for (int at = 0; at < PICTURE_PIXELS; ++at)
    screen.pixels[static_cast<std::size_t>(at)] = colours[picture.pixels[at]];
  const RgbImage smooth = pc::scale_screen(screen, {place.width, place.height});
  std::vector<std::uint32_t> keys(pixels);
  std::unordered_map<std::uint32_t, int> number_of;
  for (std::size_t number = 0; number < palette.colours.size(); ++number)
    number_of.emplace(sixel_key(palette.colours[number]), static_cast<int>(number));
  std::unordered_map<std::uint32_t, unsigned> count_of;
  for (std::size_t at = 0; at < pixels; ++at) {
    const Rgb888& colour = smooth.pixels[at];
    keys[at] = sixel_key(SixelColour{percent_of_level(colour.red), percent_of_level(colour.green),
                                     percent_of_level(colour.blue)});
    if (number_of.find(keys[at]) == number_of.end()) ++count_of[keys[at]];
  }
  std::vector<std::pair<unsigned, std::uint32_t>> commonest;
  commonest.reserve(count_of.size());
  for (const auto& [key, count] : count_of) commonest.emplace_back(count, key);
  const auto taken = std::min(commonest.size(), static_cast<std::size_t>(left_over));
  std::partial_sort(commonest.begin(), commonest.begin() + static_cast<std::ptrdiff_t>(taken),
                    commonest.end(), [](const auto& a, const auto& b) {
                      return a.first != b.first ? a.first > b.first : a.second < b.second;
                    });
  for (std::size_t at = 0; at < taken; ++at) {
    const std::uint32_t key = commonest[at].second;
    number_of.emplace(key, static_cast<int>(palette.colours.size()));
    palette.colours.push_back(SixelColour{key >> 14, key >> 7 & 0x7F, key & 0x7F});
  }
  for (std::size_t at = 0; at < pixels; ++at) {
    const auto found = number_of.find(keys[at]);
    if (found != number_of.end()) shown[at] = static_cast<std::uint16_t>(found->second);
  }
  return shown;
}

}  // namespace

void append_sixel(const Picture& picture, const PicturePlacement& place, int registers, std::string& out) {
  SixelPalette palette = sixel_palette(picture, registers);
  const std::vector<std::uint16_t> shown = sixel_registers(picture, place, registers, palette);

  // DCS 0 ; 1 ; 0 q: pixels no register paints stay as they are; then the
  // raster attributes " 1 ; 1 ; width ; height (square dots), the margin in
  // the first cell included.
  const int left = place.x_in_cell;
  const int width = left + place.width;
  const int height = place.y_in_cell + place.height;
  append_sixel_start(out);
  out += "\"1;1;";
  append_number(out, static_cast<unsigned>(width));
  out += ';';
  append_number(out, static_cast<unsigned>(height));
  for (std::size_t number = 0; number < palette.colours.size(); ++number) {
    const SixelColour& colour = palette.colours[number];
    out += '#';
    append_number(out, static_cast<unsigned>(number));
    out += ";2;";
    append_number(out, colour.red);
    out += ';';
    append_number(out, colour.green);
    out += ';';
    append_number(out, colour.blue);
  }

  // One band of six dot rows at a time: for each register it uses, the bits of its dots.
  const std::size_t numbers = palette.colours.size();
  std::vector<std::uint8_t> bits(numbers * static_cast<std::size_t>(width));
  std::vector<int> last_column(numbers, -1);
  std::vector<std::uint16_t> band_colours;
  band_colours.reserve(numbers);
  for (int band = 0; band * SIXEL_BAND < height; ++band) {
    for (std::uint16_t number : band_colours) {
      std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(number * static_cast<std::size_t>(width)), width,
                  0);
      last_column[number] = -1;
    }
    band_colours.clear();
    for (int line = 0; line < SIXEL_BAND && band * SIXEL_BAND + line < height; ++line) {
      const int y = band * SIXEL_BAND + line - place.y_in_cell;
      if (y < 0) continue;  // the margin above
      const std::uint16_t* row =
          shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(place.width);
      const auto bit = static_cast<std::uint8_t>(1 << line);
      for (int x = 0; x < place.width; ++x) {
        const std::uint16_t number = row[x];
        if (last_column[number] < 0) band_colours.push_back(number);
        bits[number * static_cast<std::size_t>(width) + static_cast<std::size_t>(left + x)] |= bit;
        last_column[number] = std::max(last_column[number], left + x);
      }
    }
    if (band > 0) out += '-';  // next band
    for (std::size_t i = 0; i < band_colours.size(); ++i) {
      const std::uint16_t number = band_colours[i];
      if (i > 0) out += '$';  // back to the band's start
      out += '#';
      append_number(out, number);
      append_sixel_run(bits.data() + number * static_cast<std::size_t>(width), last_column[number] + 1, out);
    }
  }
  append_string_terminator(out);
}

void append_kitty(const Picture& picture, const PicturePlacement& place, std::string& out) {
  const std::array<Rgb888, DAC_REGISTERS> colours = colours_of(picture);
  const std::vector<int> source_column = nearest_dots(PICTURE_WIDTH, place.width);
  const std::vector<int> source_row = nearest_dots(PICTURE_HEIGHT, place.height);
  const auto row_bytes = static_cast<std::size_t>(place.width) * 3;
  std::vector<std::uint8_t> rgb(row_bytes * static_cast<std::size_t>(place.height));
  for (int y = 0; y < place.height; ++y) {
    std::uint8_t* line = rgb.data() + static_cast<std::size_t>(y) * row_bytes;
    // Source rows never go backwards, so repeats of a row are adjacent and the line just built can
    // be copied.
    if (y > 0 && source_row[static_cast<std::size_t>(y)] == source_row[static_cast<std::size_t>(y - 1)]) {
      std::copy_n(line - row_bytes, row_bytes, line);  // a row repeated
      continue;
    }
    const std::uint8_t* pixels = picture.pixels + source_row[static_cast<std::size_t>(y)] * PICTURE_WIDTH;
    for (int x = 0; x < place.width; ++x) {
      const Rgb888& colour = colours[pixels[source_column[static_cast<std::size_t>(x)]]];
      line[3 * x] = colour.red;
      line[3 * x + 1] = colour.green;
      line[3 * x + 2] = colour.blue;
    }
  }
  // Starts as the worst-case size of the buffer; compress2 replaces it with the real size, which
  // is what gets encoded.
  uLongf packed_length = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_length);
  if (compress2(packed.data(), &packed_length, rgb.data(), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    // Nothing has been appended yet, so a failure leaves `out` as it was.
    return;
  }
  std::string encoded;
  append_base64(packed.data(), packed_length, encoded);

  // a=T transmit and show, f=24 RGB, s/v its size, o=z zlib, i=1 p=1 the one
  // picture (replaced each time), q=2 no answers, C=1 the cursor stays, X/Y
  // the offset in the cursor's cell; shown at its own size.
  std::string control;
  // The chunk size is a multiple of 4, so no cut splits a base64 group. 10000 digits go out as
  // 4096, 4096 and 1808, with m=1, m=1 and m=0; only the first command describes the picture.
  for (std::size_t at = 0; at < encoded.size(); at += KITTY_CHUNK) {
    const bool more = at + KITTY_CHUNK < encoded.size();
    control.clear();
    if (at == 0) {
      control += "a=T,f=24,s=";
      append_number(control, static_cast<unsigned>(place.width));
      control += ",v=";
      append_number(control, static_cast<unsigned>(place.height));
      control += ",o=z,i=1,p=1,q=2,C=1,X=";
      append_number(control, static_cast<unsigned>(place.x_in_cell));
      control += ",Y=";
      append_number(control, static_cast<unsigned>(place.y_in_cell));
      control += ',';
    }
    control += more ? "m=1" : "m=0";
    append_kitty_command(out, control, std::string_view(encoded).substr(at, KITTY_CHUNK));
  }
}

void append_kitty_delete(std::string& out) {
  // The id has to match the i=1 that append_kitty sends.
  append_kitty_command(out, "a=d,d=i,i=1,q=2", "");
}

}  // namespace pc::terminal
