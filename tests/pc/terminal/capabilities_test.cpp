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

TEST(AnswerReader, KeysTypedMeanwhileAreKept) {
  std::string typed;
  const TerminalAnswers answers = read_answers(
      "ab\x1b[A\x1b[?62;4c"
      "c\x1b",
      &typed);
  EXPECT_TRUE(answers.sixel);
  EXPECT_EQ(typed, "ab\x1b[Ac\x1b");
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

TEST(ChooseGraphics, SettingsOverrideTheAnswers) {
  TerminalAnswers kitty;
  kitty.kitty_graphics = true;
  EXPECT_EQ(choose_graphics(TerminalGraphics::blocks, kitty, false), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::sixel, kitty, false), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::kitty, TerminalAnswers{}, false), GraphicsForm::kitty);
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
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, none, false), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel, false), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel_256, false), GraphicsForm::sixel);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, sixel_16, false), GraphicsForm::blocks);
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, both, false), GraphicsForm::kitty);
  // Inside tmux: sixel only when tmux itself has it, never kitty.
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, both, true), GraphicsForm::sixel);
  TerminalAnswers kitty;
  kitty.kitty_graphics = true;
  EXPECT_EQ(choose_graphics(TerminalGraphics::automatic, kitty, true), GraphicsForm::blocks);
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

TEST(ChooseColourDepth, SettingsOverride) {
  environment() = {{"TERM", "linux"}};
  EXPECT_EQ(choose_colour_depth(TerminalColours::truecolour, lookup), ColourDepth::truecolour);
  environment() = {{"COLORTERM", "truecolor"}};
  EXPECT_EQ(choose_colour_depth(TerminalColours::palette256, lookup), ColourDepth::palette256);
}

TEST(Queries, AskKittyThenDeviceAttributes) {
  EXPECT_EQ(graphics_query(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
  EXPECT_EQ(sixel_query(false), "\x1b[?1;1S\x1b[16t\x1b[c");
  EXPECT_EQ(sixel_query(true), "\x1b[?1;3;256S\x1b[16t\x1b[c");
}

}  // namespace
}  // namespace pc::terminal
