#include "pc/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace pc::terminal {
namespace {

constexpr Rgb888 BLACK{0, 0, 0};
constexpr Rgb888 GREY{170, 170, 170};
constexpr Rgb888 RED{170, 0, 0};
constexpr Rgb888 GREEN{0, 170, 0};
constexpr Rgb888 BLUE{0, 0, 170};

// Escapes shown readably: ESC as "^[".
std::string readable(std::string_view bytes) {
  std::string shown;
  // Unsigned, because the bytes of UTF-8 characters lie above 0x7F and would be negative in a
  // signed char. 0xE2 comes out as the four characters \xE2.
  for (unsigned char byte : bytes) {
    if (byte == 0x1B) {
      shown += "^[";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

// A frame from text rows, every cell in one pair of colours.
TextFrame frame_of(std::initializer_list<std::string_view> rows, Rgb888 foreground = GREY,
                   Rgb888 background = BLACK) {
  TextFrame frame;
  // The first row sets the width, so there must be at least one row and none may be shorter than
  // the first; longer ones are cut off.
  frame.resize(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
  int row = 0;
  for (std::string_view text : rows) {
    for (int column = 0; column < frame.columns; ++column) {
      frame.at(column, row) =
          Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(column)]), foreground, background};
    }
    ++row;
  }
  return frame;
}

// Returns the bytes of this frame alone. Tests that need just the writer's memory of a frame call
// it and drop the result.
std::string draw(ScreenWriter& writer, const TextFrame& frame) {
  std::string out;
  writer.draw(frame, out);
  return readable(out);
}

TEST(ScreenWriter, FirstFrameClearsAndDrawsEveryCellWithOneColourChange) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(4, 2);
  // The background isn't sent again for the cells, since the erase has already set it to black. A
  // move to column 1 leaves the column out, hence ^[[2H.
  EXPECT_EQ(draw(writer, frame_of({"ab c", "d  e"})),
            "^[[?2026h^[[?25l"              // synchronized output, cursor hidden while drawing
            "^[[0m^[[48;2;0;0;0m^[[H^[[2J"  // the screen erased in black
            "^[[38;2;170;170;170mab c"
            "^[[2Hd  e"
            "^[[?2026l");
}

TEST(ScreenWriter, SameFrameAgainSendsNothing) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(5, 2);
  const TextFrame frame = frame_of({"hello", "world"});
  draw(writer, frame);
  // Not even the pair of synchronized output marks is sent when nothing has changed.
  EXPECT_EQ(draw(writer, frame), "");
}

TEST(ScreenWriter, OnlyTheChangedCellIsSent) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(5, 2);
  draw(writer, frame_of({"hello", "world"}));
  // Places count from 1 in the escapes, so frame column 1, row 1 is 2;2. No colour is sent because
  // the one set by the first frame still holds.
  EXPECT_EQ(draw(writer, frame_of({"hello", "wOrld"})), "^[[?2026h^[[2;2HO^[[?2026l");
}

TEST(ScreenWriter, ShortGapsAreWrittenAgainLongOnesSkipped) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(16, 1);
  draw(writer, frame_of({"abcdefghijklmnop"}));
  // Between A and D lie two unchanged cells, and writing them takes 2 bytes where a move takes 4.
  // The 11 cells from e to o are cheaper to jump over with the 5 bytes of ^[[11C.
  EXPECT_EQ(draw(writer, frame_of({"AbcDefghijklmnoP"})), "^[[?2026h^[[HAbcD^[[11CP^[[?2026l");
}

TEST(ScreenWriter, ColourChangesOnlyWhereTheNextCellNeedsThem) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(4, 1);
  TextFrame frame = frame_of({"aaaa"});
  frame.at(2, 0).foreground = RED;
  frame.at(3, 0).foreground = RED;
  EXPECT_EQ(draw(writer, frame),
            "^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J"
            "^[[38;2;170;170;170maa^[[38;2;170;0;0maa"
            "^[[?2026l");
}

TEST(ScreenWriter, BlanksNeedNoForegroundAndLongRunsAreErased) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(21, 1);
  TextFrame frame = frame_of({"x                   y"}, GREY, BLUE);
  for (int column = 1; column < 20; ++column) frame.at(column, 0).foreground = GREEN;  // not seen
  // Erasing doesn't move the cursor, so a move of 19 has to follow before the y. Together they
  // take 10 bytes instead of 19 spaces. The green never appears in the output, and after the run
  // the grey is still in force for the y.
  EXPECT_EQ(draw(writer, frame),
            "^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J"
            "^[[38;2;170;170;170m^[[48;2;0;0;170mx^[[19X^[[19Cy"  // erase characters (ECH), move on
            "^[[?2026l");
}

// Where erases leave the terminal's default background (GNU screen, no bce),
// every blank is a space in its colour: the screen and its black border, and
// the black screen before a picture.
TEST(ScreenWriter, WithoutBackgroundColourEraseBlanksAreWrittenAsSpaces) {
  ScreenWriter writer(ColourDepth::palette256, false);
  writer.set_terminal_size(12, 2);
  EXPECT_EQ(draw(writer, frame_of({"x   y"}, GREY, BLUE)),
            "^[[?2026h^[[?25l^[[0m^[[48;5;16m^[[H^[[2J"
            "   ^[[38;5;248m^[[48;5;19mx   y^[[48;5;16m    "  // the screen row and the border beside it
            "^[[2H            "                               // the border below, black
            "^[[?2026l");
  std::string out;
  writer.append_black_screen(out);
  EXPECT_EQ(readable(out), "^[[0m^[[48;5;16m^[[H^[[2J            ^[[2H            ");
}

TEST(ScreenWriter, FadeOfAForegroundOverBlanksSendsNothing) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(4, 2);
  draw(writer, frame_of({"    ", "    "}, GREY));
  // Frames are compared by what can be seen: a blank shows its background only, so a new
  // foreground under it is no change.
  EXPECT_EQ(draw(writer, frame_of({"    ", "    "}, RED)), "");
}

TEST(ScreenWriter, FadeOfTheBackgroundRewritesTheCells) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(2, 1);
  draw(writer, frame_of({"ab"}, GREY, BLACK));
  // The letters have to be sent again to take the new background, but the grey foreground is still
  // set and is left out.
  EXPECT_EQ(draw(writer, frame_of({"ab"}, GREY, Rgb888{0, 0, 40})),
            "^[[?2026h^[[H^[[48;2;0;0;40mab^[[?2026l");
}

TEST(ScreenWriter, CharacterInItsBackgroundColourIsABlank) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(2, 1);
  draw(writer, frame_of({"  "}, GREY, BLACK));
  // A faded-out title: its letters drawn in the background colour look blank.
  EXPECT_EQ(draw(writer, frame_of({"ab"}, BLACK, BLACK)), "");
}

TEST(ScreenWriter, Cp437ComesOutAsUtf8) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(4, 1);
  TextFrame frame = frame_of({"...."});
  frame.at(0, 0).code = 0x01;  // smiley
  frame.at(1, 0).code = 0xDB;  // full block
  frame.at(2, 0).code = 0x00;  // blank
  frame.at(3, 0).code = 0x7F;  // house
  // The codes 0x01 and 0x00 would act as control characters if sent raw, so they go out as a
  // smiley in UTF-8 and as a plain space.
  EXPECT_EQ(draw(writer, frame),
            "^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J"
            "^[[38;2;170;170;170m\\xE2\\x98\\xBA\\xE2\\x96\\x88 \\xE2\\x8C\\x82"
            "^[[?2026l");
}

TEST(ScreenWriter, CursorShownAfterTheCellsAtItsPlaceAndForm) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(2, 2);
  TextFrame frame = frame_of({"ab", "cd"});
  frame.cursor = CursorForm::underline;
  frame.cursor_column = 1;
  frame.cursor_row = 1;
  EXPECT_EQ(draw(writer, frame),
            "^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J"
            "^[[38;2;170;170;170mab^[[2Hcd"
            "^[[2;2H^[[3 q^[[?25h"  // blinking underline (DECSCUSR), shown
            "^[[?2026l");
  // The place is given in terminal rows and columns counted from 1, ready for an escape; in the
  // frame the cursor is at 1, 1 counted from 0.
  EXPECT_EQ(writer.cursor_place().row, 2);
  EXPECT_EQ(writer.cursor_place().column, 2);

  // The cursor moves: hidden while the cell is drawn, then shown at its new place.
  frame.at(0, 0).code = 'A';
  frame.cursor_column = 0;
  frame.cursor = CursorForm::block;
  EXPECT_EQ(draw(writer, frame), "^[[?2026h^[[?25l^[[HA^[[2H^[[1 q^[[?25h^[[?2026l");

  // Only the cursor moves.
  frame.cursor_row = 0;
  // The form and the visible state are unchanged, so neither is sent, and with no cell to draw the
  // cursor needn't be hidden on the way.
  EXPECT_EQ(draw(writer, frame), "^[[?2026h^[[H^[[?2026l");

  frame.cursor = CursorForm::hidden;
  EXPECT_EQ(draw(writer, frame), "^[[?2026h^[[?25l^[[?2026l");
}

TEST(ScreenWriter, ScrolledScreenIsScrolledNotRedrawn) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(80, 50);
  TextFrame frame;
  frame.resize(80, 50);
  // Neighbouring rows must differ, or a scroll could not be told from a still screen. Column 0
  // sees to that: generation * 7 % 3 takes another value for each next generation, such as 0, 1, 2
  // for generations 0, 1, 2.
  const auto fill_row = [&frame](int row, int generation) {
    for (int column = 0; column < 80; ++column) {
      frame.at(column, row) = Cell{
          static_cast<std::uint8_t>("#+ "[(generation * 7 + column * (generation % 5 + 1)) % 3]), RED, BLACK};
    }
  };
  for (int row = 0; row < 50; ++row) fill_row(row, row);
  // Draws without the readable() helper here, because the sizes compared below have to be those of
  // the real bytes.
  std::string out;
  writer.draw(frame, out);
  const std::size_t full = out.size();

  // One generation more: the rows move up by one, a new row at the bottom.
  for (int row = 0; row < 49; ++row) {
    // Going from the top down, each row is read before it is overwritten.
    std::copy_n(&frame.at(0, row + 1), 80, &frame.at(0, row));
  }
  fill_row(49, 50);
  out.clear();
  writer.draw(frame, out);
  EXPECT_NE(out.find("\x1b[H\x1b[1M"), std::string::npos) << readable(out);  // delete line 1: all move up
  // The new row is 80 of 4000 cells, so even with the scroll and the moves the frame must stay
  // below a twentieth of the first one.
  EXPECT_LT(out.size() * 20, full) << readable(out);
}

TEST(ScreenWriter, ScrollInsideATallerTerminalSetsAScrollRegion) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(80, 60);
  TextFrame frame = frame_of({"row one", "row two", "row thr", "row fou", "row fiv"});
  draw(writer, frame);
  // The last three rows of the old frame are the first three here, moved up by two, and two new
  // rows follow.
  TextFrame scrolled = frame_of({"row thr", "row fou", "row fiv", "row six", "row sev"});
  const std::string out = draw(writer, scrolled);
  // Centred on rows 28-32: a scroll region there (DECSTBM), delete two lines
  // at its top (DL), region off.
  EXPECT_EQ(out.rfind("^[[?2026h^[[0m^[[28;32r^[[28H^[[2M^[[r", 0), 0U) << out;
  // The new rows must be written, while a row that was merely moved must not be sent again.
  EXPECT_NE(out.find("row six"), std::string::npos) << out;
  EXPECT_EQ(out.find("row thr"), std::string::npos) << out;
}

TEST(ScreenWriter, SmallerTerminalShowsThePartWithTheCursorAndSaysSo) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(10, 3);
  TextFrame frame = frame_of({"row 1     ", "row 2     ", "row 3     ", "row 4     "});
  frame.cursor = CursorForm::underline;
  frame.cursor_row = 3;
  frame.cursor_column = 2;
  const std::string out = draw(writer, frame);
  // Asked once to grow to the screen's size (CSI 8 ; rows ; columns t).
  EXPECT_NE(out.find("^[[8;4;10t"), std::string::npos) << out;
  EXPECT_NE(out.find("row 3"), std::string::npos) << out;
  EXPECT_NE(out.find("row 4"), std::string::npos) << out;
  EXPECT_EQ(out.find("row 2"), std::string::npos) << out;
  EXPECT_NE(out.find("10x3 < 10"), std::string::npos) << out;             // as much as 10 columns hold
  EXPECT_NE(out.find("^[[2;3H^[[3 q^[[?25h"), std::string::npos) << out;  // the cursor on terminal row 2
  EXPECT_TRUE(writer.showing_part());
  EXPECT_EQ(writer.cursor_place().row, 2);

  // The cursor leaves the part shown: the part moves, and all is drawn anew.
  frame.cursor_row = 0;
  const std::string moved = draw(writer, frame);
  EXPECT_NE(moved.find("^[[2J"), std::string::npos) << moved;
  EXPECT_NE(moved.find("row 1"), std::string::npos) << moved;
  EXPECT_NE(moved.find("10x3 < 10"), std::string::npos) << moved;
  EXPECT_EQ(writer.message_row(), 3);
  frame.cursor_row = 3;

  // Asked only once for that size; again for each new size of the screen.
  writer.set_terminal_size(10, 3);
  EXPECT_EQ(draw(writer, frame).find("^[[8;"), std::string::npos);
  TextFrame taller = frame_of({"1", "2", "3", "4", "5", "6"});
  taller.resize(10, 6);
  EXPECT_NE(draw(writer, taller).find("^[[8;6;10t"), std::string::npos);
  EXPECT_EQ(draw(writer, taller).find("^[[8;"), std::string::npos);
  EXPECT_NE(draw(writer, frame).find("^[[8;4;10t"), std::string::npos);
}

// The line says it in as many words as the terminal's width holds.
TEST(ScreenWriter, LineSayingTheTerminalIsSmallerFitsItsWidth) {
  struct Case {
    int columns;
    int rows;
    std::string line;
  };
  const Case cases[] = {
      {80, 24, "Terminal 80x24 is smaller than the 80x25 screen: rows 2-24 shown"},
      {60, 18, "Terminal 60x18 < screen 80x25: rows 8-24"},
      {40, 10, "40x10 < 80x25: rows 16-24"},
      {20, 5, "20x5 < 80x25"},
  };
  for (const Case& c : cases) {
    ScreenWriter writer(ColourDepth::truecolour);
    writer.set_terminal_size(c.columns, c.rows);
    TextFrame frame = frame_of({std::string(80, 'a')});
    frame.resize(80, 25);
    frame.cursor = CursorForm::underline;
    frame.cursor_row = 23;
    frame.cursor_column = 0;
    const std::string out = draw(writer, frame);
    EXPECT_NE(out.find(c.line), std::string::npos) << c.columns << "x" << c.rows << ": " << out;
  }
}

TEST(ScreenWriter, ResizeDrawsEverythingAgain) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(80, 24);
  const TextFrame frame = frame_of({"ab"});
  draw(writer, frame);
  writer.set_terminal_size(100, 30);
  // Erased in black and written black again, the frame centred: row 15, columns 50-51.
  const std::string out = draw(writer, frame);
  // The rows around the frame are black runs of 100 cells, long enough to be erased instead of
  // written. No move to the right follows, as the next thing is a jump to another row.
  EXPECT_EQ(out.rfind("^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J^[[100X^[[2H^[[100X", 0), 0U) << out;
  // The two letters leave 98 columns, 49 on either side. The move after the first run brings the
  // cursor to the a; after the second run nothing more is drawn in that row, so there is none.
  EXPECT_NE(out.find("^[[15H^[[49X^[[49C^[[38;2;170;170;170mab^[[49X^[[16H"), std::string::npos) << out;
}

TEST(ScreenWriter, SmallerFrameIsCentredWithBlackAroundIt) {
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(6, 5);
  // The black runs of two and six cells are short enough to be written as spaces, unlike the long
  // ones in the tests above. The blue blanks in the second row show that blanks keep the frame's
  // background and differ from the border.
  TextFrame frame = frame_of({"ab", "  "}, GREY, BLUE);
  frame.cursor = CursorForm::underline;
  frame.cursor_row = 1;
  frame.cursor_column = 1;
  // Rows 2-3, columns 3-4; black around them (written, though the erase made it so).
  EXPECT_EQ(draw(writer, frame),
            "^[[?2026h^[[?25l^[[0m^[[48;2;0;0;0m^[[H^[[2J"
            "      "
            "^[[2H  ^[[38;2;170;170;170m^[[48;2;0;0;170mab^[[48;2;0;0;0m  "
            "^[[3H  ^[[48;2;0;0;170m  ^[[48;2;0;0;0m  "
            "^[[4H      ^[[5H      "
            "^[[3;4H^[[3 q^[[?25h^[[?2026l");
  EXPECT_EQ(writer.cursor_place().row, 3);
  EXPECT_EQ(writer.cursor_place().column, 4);
  // Counts from the top of the terminal, so the black row above the frame is included: 1 + 2 rows.
  EXPECT_EQ(writer.rows_used(), 3);
}

TEST(ScreenWriter, Palette256SendsIndexedColours) {
  ScreenWriter writer(ColourDepth::palette256);
  writer.set_terminal_size(2, 1);
  // Black is index 16, the first of the colour cube. Red 170 is nearest to the cube's level 175,
  // the fourth of its six, which gives 16 + 3 * 36 = 124.
  EXPECT_EQ(draw(writer, frame_of({"ab"}, RED, BLACK)),
            "^[[?2026h^[[?25l^[[0m^[[48;5;16m^[[H^[[2J^[[38;5;124mab^[[?2026l");
  // A change too small for the palette sends nothing.
  EXPECT_EQ(draw(writer, frame_of({"ab"}, Rgb888{172, 0, 0}, BLACK)), "");
}

}  // namespace
}  // namespace pc::terminal
