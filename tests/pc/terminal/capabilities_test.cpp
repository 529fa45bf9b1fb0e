#include "pc/terminal/capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pc::terminal {
namespace {

TerminalAnswers read_answers(const std::string& bytes, std::string* typed = nullptr) {
  AnswerReader reader;
  reader.feed(bytes);
  reader.finish();
  if (typed != nullptr) *typed = reader.take_typed();
  return reader.answers();
}

TEST(AnswerReader, DeviceAttributesWithSixel) {
  const TerminalAnswers answers = read_answers("\x1b[?63;1;2;4;6;9;15;22c");  // xterm -ti vt340
  EXPECT_EQ(answers.device_attributes, 1);
  EXPECT_TRUE(answers.sixel);
  EXPECT_FALSE(answers.kitty_graphics);
}

TEST(AnswerReader, DeviceAttributesWithoutSixel) {
  const TerminalAnswers answers = read_answers("\x1b[?1;2c");  // tmux, VT100 with AVO
  EXPECT_EQ(answers.device_attributes, 1);
  EXPECT_FALSE(answers.sixel);
}

TEST(AnswerReader, FourAsTheClassIsNoSixel) {
  // The first number is the terminal's class (64: a VT420 class), not a feature.
  EXPECT_FALSE(read_answers("\x1b[?64;1;2c").sixel);
}

TEST(AnswerReader, KittyGraphicsAnswerThenDeviceAttributes) {
  const TerminalAnswers answers = read_answers("\x1b_Gi=31;OK\x1b\\\x1b[?62;c");
  EXPECT_TRUE(answers.kitty_graphics);
  EXPECT_EQ(answers.device_attributes, 1);
}

TEST(AnswerReader, KittyGraphicsRefusedIsNoKitty) {
  EXPECT_FALSE(read_answers("\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c").kitty_graphics);
}

TEST(AnswerReader, ColourRegistersAndCellSize) {
  const TerminalAnswers answers = read_answers("\x1b[?1;0;1024S\x1b[6;20;10t\x1b[?63;4c");
  EXPECT_EQ(answers.colour_registers, 1024);
  EXPECT_EQ(answers.cell_height, 20);
  EXPECT_EQ(answers.cell_width, 10);
  // A failed read (status 3) leaves the count unknown.
  EXPECT_EQ(read_answers("\x1b[?1;3;0S").colour_registers, 0);
}

// The current sixel geometry comes first, the largest allowed second, as asked.
TEST(AnswerReader, SixelGeometriesInTheOrderAsked) {
  const TerminalAnswers xterm = read_answers(
      "\x1b[?1;0;1024S\x1b[?2;0;1000;780S\x1b[?2;0;1000;1000S\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28c");
  EXPECT_EQ(xterm.colour_registers, 1024);
  EXPECT_EQ(xterm.sixel_width, 1000);
  EXPECT_EQ(xterm.sixel_height, 780);
  EXPECT_EQ(xterm.largest_sixel_width, 1000);
  EXPECT_EQ(xterm.largest_sixel_height, 1000);
  // A failed read (status 2 or 3) keeps its place in the order and tells nothing.
  const TerminalAnswers failed = read_answers("\x1b[?2;3;0S\x1b[?2;0;4096;4096S\x1b[?62;4c");
  EXPECT_EQ(failed.sixel_geometries, 2);
  EXPECT_EQ(failed.sixel_width, 0);
  EXPECT_EQ(failed.largest_sixel_width, 4096);
  EXPECT_EQ(failed.largest_sixel_height, 4096);
  const TerminalAnswers none = read_answers("\x1b[?2;1S\x1b[?2;0;0;0S\x1b[?62;4c");
  EXPECT_EQ(none.sixel_width, 0);
  EXPECT_EQ(none.largest_sixel_width, 0);
}

TEST(AnswerReader, KeysTypedMeanwhileAreKept) {
  std::string typed;
  const TerminalAnswers answers = read_answers(
      "ab\x1b[A\x1b[?62;4c"
      "c\x1b",
      &typed);
  EXPECT_TRUE(answers.sixel);
  EXPECT_EQ(typed, "ab\x1b[Ac\x1b");
}

TEST(AnswerReader, StringsThatCannotBeAnswersAreTyped) {
  // A control character, an Esc of no ST, or more than an answer's length:
  // all of it goes to the key decoder, and an answer after it is still read.
  const std::string long_text(5000, 'x');
  for (const std::string& keys :
       {std::string("\x1bPcd\r"), std::string("\x1b_G\x03"), std::string("\x1b_a\x1b[A"), "\x1b_" + long_text,
        "\x1b[" + std::string(5000, '1')}) {
    std::string typed;
    const TerminalAnswers answers = read_answers(keys + "\x1b[?62;4c", &typed);
    EXPECT_EQ(typed, keys);
    EXPECT_TRUE(answers.sixel);
  }
}

TEST(AnswerReader, AnswerSplitAcrossReads) {
  AnswerReader reader;
  reader.feed("\x1b[?62;");
  EXPECT_EQ(reader.answers().device_attributes, 0);
  reader.feed("4c");
  EXPECT_EQ(reader.answers().device_attributes, 1);
  EXPECT_TRUE(reader.answers().sixel);
  reader.finish();
  EXPECT_EQ(reader.take_typed(), "");
}

const TmuxFacts OUTSIDE_TMUX{};
const TmuxFacts IN_TMUX{true, false, false};

TEST(ChooseGraphics, SettingsOverrideTheAnswers) {
  TerminalAnswers kitty;
  kitty.kitty_graphics = true;
  EXPECT_EQ(choose_graphics(TerminalGraphics::blocks, kitty, OUTSIDE_TMUX), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::sixel, kitty, OUTSIDE_TMUX), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::kitty, TerminalAnswers{}, OUTSIDE_TMUX), GraphicsForm::kitty);
}

TEST(ChooseGraphics, AutoFromTheAnswers) {
  TerminalAnswers none;
  TerminalAnswers sixel;
  sixel.sixel = true;
  TerminalAnswers sixel_16 = sixel;
  sixel_16.colour_registers = 16;
  TerminalAnswers sixel_256 = sixel;
  sixel_256.colour_registers = 256;
  TerminalAnswers both = sixel;
  both.kitty_graphics = true;
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, none, OUTSIDE_TMUX), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel, OUTSIDE_TMUX), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel_256, OUTSIDE_TMUX), GraphicsForm::sixel);
  // Fewer registers: the picture is drawn with as many colours.
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel_16, OUTSIDE_TMUX), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, both, OUTSIDE_TMUX), GraphicsForm::kitty);
}

TEST(ChooseGraphics, InsideTmuxBlocksUnlessTmuxHasSixelOrPassesItThrough) {
  TerminalAnswers tmux_sixel;  // tmux built with sixel answers DA1 with 4 itself
  tmux_sixel.sixel = true;
  TerminalAnswers kitty;
  kitty.kitty_graphics = true;
  const TmuxFacts passthrough_to_sixel{true, true, true};
  const TmuxFacts passthrough_no_sixel{true, true, false};
  const TmuxFacts sixel_no_passthrough{true, false, true};
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, TerminalAnswers{}, IN_TMUX), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, kitty, IN_TMUX), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, tmux_sixel, IN_TMUX), GraphicsForm::sixel);
  EXPECT_FALSE(needs_passthrough(GraphicsForm::sixel, tmux_sixel, IN_TMUX));
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, TerminalAnswers{}, passthrough_to_sixel),
            GraphicsForm::sixel);
  EXPECT_TRUE(needs_passthrough(GraphicsForm::sixel, TerminalAnswers{}, passthrough_to_sixel));
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, TerminalAnswers{}, passthrough_no_sixel),
            GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, TerminalAnswers{}, sixel_no_passthrough),
            GraphicsForm::blocks);
  // Forced forms go through tmux; blocks and anything outside tmux never do.
  EXPECT_TRUE(needs_passthrough(GraphicsForm::kitty, TerminalAnswers{}, IN_TMUX));
  EXPECT_FALSE(needs_passthrough(GraphicsForm::blocks, TerminalAnswers{}, IN_TMUX));
  EXPECT_FALSE(needs_passthrough(GraphicsForm::kitty, TerminalAnswers{}, OUTSIDE_TMUX));
}

TEST(TmuxFacts, FromDisplayMessage) {
  const TmuxFacts on = parse_tmux_facts("1|256,RGB,clipboard,sixel,sync\n");
  EXPECT_TRUE(on.inside);
  EXPECT_TRUE(on.passthrough);
  EXPECT_TRUE(on.outer_sixel);
  const TmuxFacts off = parse_tmux_facts("0|256,RGB,sixelish\n");
  EXPECT_FALSE(off.passthrough);
  EXPECT_FALSE(off.outer_sixel);
  EXPECT_TRUE(parse_tmux_facts("all|sixel").passthrough);
  EXPECT_TRUE(parse_tmux_facts("all|sixel").outer_sixel);
  EXPECT_FALSE(parse_tmux_facts("").passthrough);  // an old tmux, or none answered
}

std::map<std::string, std::string>& environment() {
  static std::map<std::string, std::string> variables;
  return variables;
}
std::optional<std::string> lookup(const char* name) {
  const auto found = environment().find(name);
  if (found == environment().end()) return std::nullopt;
  return found->second;
}

ColourDepth depth_with(std::map<std::string, std::string> variables) {
  environment() = std::move(variables);
  return choose_colour_depth(TerminalColours::automatic, lookup);
}

TEST(ChooseColourDepth, TwentyFourBitUnlessThePlainlyLacking) {
  EXPECT_EQ(depth_with({}), ColourDepth::truecolour);
  EXPECT_EQ(depth_with({{"TERM", "xterm-256color"}}), ColourDepth::truecolour);
  EXPECT_EQ(depth_with({{"TERM", "tmux-256color"}}), ColourDepth::truecolour);
  EXPECT_EQ(depth_with({{"TERM", "xterm-kitty"}}), ColourDepth::truecolour);
  EXPECT_EQ(depth_with({{"TERM", "linux"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "vt220"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "xterm-color"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "xterm-16color"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "rxvt-unicode-256color"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Apple_Terminal"}}),
            ColourDepth::palette256);
  // The terminal saying it has 24-bit colour wins over its name.
  EXPECT_EQ(depth_with({{"TERM", "linux"}, {"COLORTERM", "truecolor"}}), ColourDepth::truecolour);
  EXPECT_EQ(depth_with({{"TERM", "xterm-color"}, {"COLORTERM", "24bit"}}), ColourDepth::truecolour);
}

// GNU screen passes no 24-bit colour on, whatever the outer terminal says;
// tmux sets TERM screen* too, and is not screen.
TEST(ChooseColourDepth, InsideGnuScreen256) {
  EXPECT_EQ(depth_with({{"TERM", "screen"}, {"STY", "1234.pts-0.host"}, {"COLORTERM", "truecolor"}}),
            ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "xterm-256color"}, {"STY", "1234.pts-0.host"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "screen.xterm-256color"}}), ColourDepth::palette256);
  EXPECT_EQ(depth_with({{"TERM", "screen-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}),
            ColourDepth::truecolour);
  environment() = {{"TERM", "screen"}, {"STY", "1234.pts-0.host"}};
  EXPECT_EQ(choose_colour_depth(TerminalColours::truecolour, lookup), ColourDepth::truecolour);
}

TEST(ErasesInBackgroundColour, NotInsideScreenNorWhereTerminfoLacksBce) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<bool> terminfo_bce;
    bool erases;
  };
  const Case cases[] = {
      {{{"TERM", "xterm-256color"}}, true, true},
      {{{"TERM", "xterm-256color"}}, std::nullopt, true},  // no entry: as before, trusted
      {{{"TERM", "vt100"}}, false, false},
      {{{"TERM", "screen"}, {"STY", "1234.pts-0.host"}}, false, false},
      {{{"TERM", "xterm"}, {"STY", "1234.pts-0.host"}}, true, false},  // screen's defbce is not told
      {{{"TERM", "screen-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, true, true},
  };
  for (const Case& c : cases) {
    environment() = c.variables;
    EXPECT_EQ(erases_in_background_colour(lookup, c.terminfo_bce), c.erases) << c.variables.begin()->second;
  }
}

TEST(ChooseColourDepth, SettingsOverride) {
  environment() = {{"TERM", "linux"}};
  EXPECT_EQ(choose_colour_depth(TerminalColours::truecolour, lookup), ColourDepth::truecolour);
  environment() = {{"COLORTERM", "truecolor"}};
  EXPECT_EQ(choose_colour_depth(TerminalColours::palette256, lookup), ColourDepth::palette256);
}

TEST(Queries, KittyIsNotAskedWhereAnApcStringWouldShow) {
  const auto may_ask = [](std::map<std::string, std::string> variables, const TmuxFacts& tmux) {
    environment() = std::move(variables);
    return may_ask_kitty(tmux, lookup);
  };
  EXPECT_TRUE(may_ask({{"TERM", "xterm-256color"}}, OUTSIDE_TMUX));
  EXPECT_TRUE(may_ask({{"TERM", "xterm-kitty"}}, OUTSIDE_TMUX));
  EXPECT_FALSE(may_ask({{"TERM", "tmux-256color"}}, IN_TMUX));  // the pane's title
  EXPECT_FALSE(may_ask({{"TERM", "screen"}}, OUTSIDE_TMUX));    // screen's status line
  EXPECT_FALSE(may_ask({{"TERM", "xterm"}, {"STY", "1234.pts-0.host"}}, OUTSIDE_TMUX));
  EXPECT_FALSE(may_ask({{"TERM", "linux"}}, OUTSIDE_TMUX));  // printed as text
}

TEST(Queries, AskKittyThenDeviceAttributes) {
  EXPECT_EQ(graphics_query(true), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
  EXPECT_EQ(graphics_query(false), "\x1b[c");
  EXPECT_EQ(sixel_query(false), "\x1b[?1;1;0S\x1b[?2;1;0S\x1b[?2;4;0S\x1b[16t\x1b[c");
  EXPECT_EQ(sixel_query(true), "\x1b[?1;3;256S\x1b[c");
}

}  // namespace
}  // namespace pc::terminal
