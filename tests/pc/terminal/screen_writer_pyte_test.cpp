// The writer's bytes replayed in pyte (Debian's python3-pyte), a terminal
// emulator none of us wrote: after every frame pyte must show each cell's
// character and colours and the cursor where the frame has them, the frame
// centred in the terminal and black around it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "pc/screen/cp437.h"
#include "pc/terminal/screen_writer.h"
#include "pc/vga/default_palettes.h"
#include "tests/support/temporary_folder.h"

namespace pc::terminal {
namespace {

// The 16 colours of the VGA text modes.
const std::array<Rgb888, 16> VGA = mode03_text_colours();
// Codes the programs' screens use, blanks included.
constexpr std::uint8_t CODES[] = {0x20, 0x00, 0xFF, 'A',  'z',  '#',  '+',  '"',  '\\', 0xB0,
                                  0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xFA, 0xFE, 0x01, 0x7F, 0xC4};

// The colour the terminal shows for `colour` sent at `depth`, as pyte names it.
std::string shown_colour(Rgb888 colour, ColourDepth depth) {
  // In palette mode the terminal shows the palette's own level and not the colour asked for, so
  // the index is turned back into RGB. Index 124 gives cube 108, whose red is levels[3], 175, with
  // green and blue 0: "af0000". The cube arithmetic needs an index of 16 or more; a smaller one
  // would make it negative.
  if (depth == ColourDepth::palette256) {
    const int index = nearest_palette256(colour);
    // The last 24 indices are a ramp of greys in steps of 10: 248 gives 8 + 10 * 16 = 168, or
    // "a8a8a8".
    if (index >= 232) {
      const int grey = 8 + 10 * (index - 232);
      colour = {static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                static_cast<std::uint8_t>(grey)};
    } else {
      const int levels[] = {0, 95, 135, 175, 215, 255};
      const int cube = index - 16;
      colour = {static_cast<std::uint8_t>(levels[cube / 36]), static_cast<std::uint8_t>(levels[cube / 6 % 6]),
                static_cast<std::uint8_t>(levels[cube % 6])};
    }
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.red, colour.green, colour.blue);
  return hex;
}

// Only the quote and the backslash are escaped, and UTF-8 bytes pass through as they are. Control
// characters would make the JSON invalid, so the writer's raw output goes through hex_of instead.
std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  for (char byte : text) {
    if (byte == '"' || byte == '\\') quoted += '\\';
    quoted += byte;
  }
  return quoted + "\"";
}

std::string hex_of(const std::string& bytes) {
  std::string hex;
  char pair[4];
  // The bytes are read as unsigned: a negative char would be widened to "ffffffe2" instead of
  // "e2", and cut short by the buffer.
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Collects one JSON record for each step() and runs pyte only in check(), over all of them
// together. One writer draws all the steps, so the bytes of a step may hold only what changed
// since the step before; they make sense only when replayed in order from the first.
class PyteReplay {
 public:
  PyteReplay(int columns, int rows, ColourDepth depth)
      : columns_(columns), rows_(rows), depth_(depth), writer_(depth) {
    writer_.set_terminal_size(columns, rows);
  }
  ScreenWriter& writer() { return writer_; }

  // Draws `frame` and records what pyte must then show: the frame (or the
  // part in view) centred, black around it, the message row left out.
  void step(const std::string& name, const TextFrame& frame) {
    // The frame is drawn before the writer is asked what it shows, since drawing is what settles
    // the part in view for this frame.
    std::string bytes;
    writer_.draw(frame, bytes);
    std::string cells;
    const int first_row = writer_.first_row_shown();
    const int first_column = writer_.first_column_shown();
    const bool part = writer_.showing_part();
    // With only a part in view the last terminal row belongs to the message, so a terminal of 20
    // rows has 19 for the frame.
    const int shown_rows = std::min(frame.rows - first_row, part ? rows_ - 1 : rows_);
    const int shown_columns = std::min(frame.columns - first_column, columns_);
    // Halves are rounded down, so an odd row or column left over falls below or to the right: 25
    // rows of 80 columns in a 100x40 terminal start at row 7, column 10, counted from 0.
    const int top = ((part ? rows_ - 1 : rows_) - shown_rows) / 2;
    const int left = (columns_ - shown_columns) / 2;
    const std::string black = shown_colour(Rgb888{0, 0, 0}, depth_);
    for (int row = 0; row < (part ? rows_ - 1 : rows_); ++row) {
      for (int column = 0; column < columns_; ++column) {
        std::string character = " ";
        std::string foreground;
        std::string background = black;
        if (row >= top && row < top + shown_rows && column >= left && column < left + shown_columns) {
          const Cell& cell = frame.at(first_column + column - left, first_row + row - top);
          // A blank is expected as a space with no foreground, because its foreground can't be
          // seen. In palette mode the indices are compared, as two different colours may fall on
          // the same one and hide the character.
          const bool blank = cell.code == 0x00 || cell.code == 0x20 || cell.code == 0xFF ||
                             (depth_ == ColourDepth::palette256
                                  ? nearest_palette256(cell.foreground) == nearest_palette256(cell.background)
                                  : cell.foreground == cell.background);
          if (!blank) {
            character = cp437_to_utf8(cell.code);
            foreground = shown_colour(cell.foreground, depth_);
          }
          background = shown_colour(cell.background, depth_);
        }
        if (!cells.empty()) cells += ',';
        cells += "[" + std::to_string(row) + "," + std::to_string(column) + "," + json_string(character) +
                 "," + json_string(foreground) + "," + json_string(background) + "]";
      }
    }
    std::string cursor = "null";
    // The cursor moves from frame to terminal coordinates by the same shift as the cells, counted
    // from 0: frame row 24 shown from terminal row 7 is row 31.
    if (frame.cursor != CursorForm::hidden) {
      cursor = "[" + std::to_string(top + frame.cursor_row - first_row) + "," +
               std::to_string(left + frame.cursor_column - first_column) + "]";
    }
    if (!steps_.empty()) steps_ += ",\n";
    steps_ += "{\"name\":" + json_string(name) + ",\"bytes\":\"" + hex_of(bytes) + "\",\"cells\":[" + cells +
              "],\"cursor\":" + cursor + "}";
  }

  // Runs pyte over all the steps; the differences it found, or "" when none.
  void check() {
    const std::string path = test_support::fresh_directory("pyte_steps") + "/steps.json";
    {
      // The inner block closes the file, and so flushes it, before Python is started to read it.
      std::ofstream file(path);
      file << "{\"columns\":" << columns_ << ",\"rows\":" << rows_ << ",\"steps\":[\n" << steps_ << "]}\n";
    }
    const std::string command = "/usr/bin/python3 " PC_SOURCE_DIR "/tests/pc/terminal/pyte_replay.py " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
    // The report has been read to its end by now, so the script can't be left waiting on a full
    // pipe. Exit status 77 is taken as a skip, with the report as its reason; 127 is the shell's
    // own status for a command it can't find. Any other status but 0, or death by a signal, fails
    // the test.
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << report;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "/usr/bin/python3 is missing";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    std::remove(path.c_str());
  }

 private:
  int columns_;
  int rows_;
  ColourDepth depth_;
  ScreenWriter writer_;
  std::string steps_;
};

Cell random_cell(std::mt19937& random) {
  // Braces evaluate their items from left to right, so a given seed yields the same cells
  // everywhere; a call with parentheses would leave that order open. Foreground and background can
  // come out equal, which tests characters that can't be seen.
  return Cell{CODES[random() % std::size(CODES)], VGA[random() % 16], VGA[random() % 8]};
}

TextFrame random_frame(std::mt19937& random, int columns, int rows) {
  TextFrame frame;
  frame.resize(columns, rows);
  for (Cell& cell : frame.cells) cell = random_cell(random);
  return frame;
}

// `count` is an upper limit on the scattered changes: a cell may be picked twice or get the value
// it had. The blank run comes on top of them, whatever the count.
void change_cells(std::mt19937& random, TextFrame& frame, int count) {
  for (int i = 0; i < count; ++i) frame.cells[random() % frame.cells.size()] = random_cell(random);
  // Runs of one blank, as clear_window and the console's scrolling leave them.
  const int row = static_cast<int>(random() % static_cast<unsigned>(frame.rows));
  const Cell blank{0x20, VGA[7], VGA[random() % 8]};
  // The run starts in one of the first ten columns and goes to the right edge, so in 80 columns it
  // is at least 71 cells long.
  for (int column = static_cast<int>(random() % 10); column < frame.columns; ++column)
    frame.at(column, row) = blank;
}

void move_cursor(std::mt19937& random, TextFrame& frame) {
  // The cast relies on the forms having the values 0 to 2. A hidden cursor gets a place too, which
  // step() then leaves out.
  frame.cursor = static_cast<CursorForm>(random() % 3);
  frame.cursor_column = static_cast<int>(random() % static_cast<unsigned>(frame.columns));
  frame.cursor_row = static_cast<int>(random() % static_cast<unsigned>(frame.rows));
}

TEST(ScreenWriterInPyte, RandomChangesLargeAndSmall) {
  std::mt19937 random(1);
  PyteReplay replay(80, 25, ColourDepth::truecolour);
  TextFrame frame = random_frame(random, 80, 25);
  replay.step("first", frame);
  // The counts are taken in turn, five times each in 30 rounds, from a single cell up to as many
  // picks as the screen has cells.
  const int counts[] = {1, 3, 10, 40, 200, 2000};
  for (int round = 0; round < 30; ++round) {
    change_cells(random, frame, counts[round % std::size(counts)]);
    move_cursor(random, frame);
    replay.step("round " + std::to_string(round), frame);
  }
  replay.check();
}

TEST(ScreenWriterInPyte, FadeOfAllColours) {
  std::mt19937 random(2);
  PyteReplay replay(80, 25, ColourDepth::truecolour);
  const TextFrame start = random_frame(random, 80, 25);
  for (int step = 0; step <= 16; ++step) {
    // Each step fades the starting frame, not the one before, so rounding doesn't add up. Step 0
    // is the frame unchanged; a level of 170 becomes 159 at step 1 and 0 at step 16, where every
    // cell is black on black and must look blank.
    TextFrame frame = start;
    for (Cell& cell : frame.cells) {
      const auto fade = [step](Rgb888 colour) {
        return Rgb888{static_cast<std::uint8_t>(colour.red * (16 - step) / 16),
                      static_cast<std::uint8_t>(colour.green * (16 - step) / 16),
                      static_cast<std::uint8_t>(colour.blue * (16 - step) / 16)};
      };
      cell.foreground = fade(cell.foreground);
      cell.background = fade(cell.background);
    }
    replay.step("fade step " + std::to_string(step), frame);
  }
  replay.check();
}

// Moves the rows up by `distance`, which must not exceed the frame's rows, and fills those freed
// at the bottom with new characters. The copy overlaps itself, which is sound because it runs
// forward to a lower place. The cursor stays where it was.
void scroll_rows(std::mt19937& random, TextFrame& frame, int distance) {
  const auto columns = static_cast<std::size_t>(frame.columns);
  std::copy(frame.cells.begin() + static_cast<std::ptrdiff_t>(distance * columns), frame.cells.end(),
            frame.cells.begin());
  for (std::size_t at = frame.cells.size() - distance * columns; at < frame.cells.size(); ++at) {
    frame.cells[at] = Cell{static_cast<std::uint8_t>("#+ "[random() % 3]), VGA[4], VGA[0]};
  }
}

TEST(ScreenWriterInPyte, ScrollingScreen) {
  std::mt19937 random(3);
  PyteReplay replay(80, 50, ColourDepth::truecolour);
  TextFrame frame = random_frame(random, 80, 50);
  replay.step("first", frame);
  for (int round = 0; round < 40; ++round) {
    scroll_rows(random, frame, 1 + static_cast<int>(random() % 3));
    // Every fourth scroll comes with scattered changes, so the moved rows don't all match the old
    // ones exactly.
    if (round % 4 == 0) change_cells(random, frame, 5);
    replay.step("scroll " + std::to_string(round), frame);
  }
  replay.check();
}

TEST(ScreenWriterInPyte, ScrollingInATallerWiderTerminal) {
  std::mt19937 random(4);
  // The frame has a black border on all four sides here, which must stay in place while the rows
  // inside it scroll.
  PyteReplay replay(100, 40, ColourDepth::truecolour);
  TextFrame frame = random_frame(random, 80, 25);
  replay.step("first", frame);
  for (int round = 0; round < 20; ++round) {
    scroll_rows(random, frame, 1 + static_cast<int>(random() % 2));
    frame.cursor = CursorForm::underline;
    frame.cursor_row = 24;
    frame.cursor_column = round;
    replay.step("scroll " + std::to_string(round), frame);
  }
  replay.check();
}

TEST(ScreenWriterInPyte, SmallerTerminalFollowsTheCursor) {
  std::mt19937 random(5);
  // Only 19 of the 25 rows and 60 of the 80 columns fit, while the cursor may land anywhere in the
  // frame, so the part in view has to change between rounds.
  PyteReplay replay(60, 20, ColourDepth::truecolour);
  TextFrame frame = random_frame(random, 80, 25);
  for (int round = 0; round < 30; ++round) {
    move_cursor(random, frame);
    if (round % 3 == 0) change_cells(random, frame, 50);
    replay.step("round " + std::to_string(round), frame);
  }
  replay.check();
}

TEST(ScreenWriterInPyte, ModeChangesBetween25And50Rows) {
  std::mt19937 random(6);
  PyteReplay replay(80, 50, ColourDepth::truecolour);
  for (int round = 0; round < 6; ++round) {
    // The same writer goes on through the mode changes. A frame of 25 rows after one of 50 must
    // leave black in the 12 rows above it and the 13 below.
    TextFrame frame = random_frame(random, 80, round % 2 == 0 ? 25 : 50);
    replay.step("mode " + std::to_string(round), frame);
    change_cells(random, frame, 30);
    replay.step("changed " + std::to_string(round), frame);
  }
  replay.check();
}

TEST(ScreenWriterInPyte, Palette256) {
  std::mt19937 random(7);
  PyteReplay replay(80, 25, ColourDepth::palette256);
  TextFrame frame = random_frame(random, 80, 25);
  replay.step("first", frame);
  for (int round = 0; round < 10; ++round) {
    // Changing before scrolling lets the changed cells move up with their rows, so one frame holds
    // both kinds of difference.
    change_cells(random, frame, 100);
    scroll_rows(random, frame, 1);
    replay.step("round " + std::to_string(round), frame);
  }
  replay.check();
}

}  // namespace
}  // namespace pc::terminal
