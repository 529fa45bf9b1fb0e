// The window draws a frame only when the picture would differ from the last.
#include "pc/screen/frame_snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace pc {
namespace {

using Change = FrameSnapshot::Change;

constexpr BlinkPhase ON{true, true};
constexpr BlinkPhase CURSOR_OFF{false, true};
constexpr BlinkPhase CHARACTERS_OFF{true, false};

struct Screen {
  std::unique_ptr<Machine> machine = std::make_unique<Machine>();
  FrameSnapshot snapshot;
  Screen() {
    for (std::size_t i = 0; i < 4000; i += 2) {
      machine->text_memory[i] = 0x20;
      machine->text_memory[i + 1] = 0x07;
    }
    EXPECT_EQ(snapshot.take(*machine, ON), Change::picture);  // the first frame always counts
  }
};

TEST(FrameSnapshot, NothingChangedNoFrame) {
  Screen s;
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none);
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none);
}

TEST(FrameSnapshot, EachThingTheScreenShowsCounts) {
  struct Case {
    const char* what;
    void (*change)(Machine&);
  };
  const Case cases[] = {
      {"a character", [](Machine& m) { m.text_memory[0] = 'A'; }},
      {"the last visible attribute", [](Machine& m) { m.text_memory[3999] = 0x1F; }},
      {"a DAC register", [](Machine& m) { m.dac[7].green = 20; }},
      {"the attribute palette", [](Machine& m) { m.attribute_palette[1] = 9; }},
      {"the cursor position", [](Machine& m) { m.cursor_column = 5; }},
      {"the cursor shape", [](Machine& m) { m.cursor_shape = 0x0007; }},
      {"the mode", [](Machine& m) { m.mode = 0x13; }},
      {"the font",
       [](Machine& m) {
         m.font_height = 8;
         m.rows = 50;
       }},
      {"blink turned off", [](Machine& m) { m.blink_enabled = false; }},
  };
  for (const Case& c : cases) {
    Screen s;
    c.change(*s.machine);
    EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture) << c.what;
    EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none) << c.what << ", taken twice";
  }
}

TEST(FrameSnapshot, MemoryBeyondTheVisibleScreenDoesNotCount) {
  Screen s;
  s.machine->text_memory[4000] = 'X';  // page 2 of 80x25
  s.machine->graphics_memory[0] = 1;   // not shown in a text mode
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none);
  s.machine->mode = 0x13;
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
  s.machine->graphics_memory[64000] = 5;  // the hidden 1,536 bytes of A000h
  s.machine->text_memory[0] = 'Y';
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none);
  s.machine->graphics_memory[63999] = 5;
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
}

TEST(FrameSnapshot, TheCursorPhaseCountsOnlyWhileTheCursorShows) {
  Screen s;
  EXPECT_TRUE(something_blinks(*s.machine));
  EXPECT_EQ(s.snapshot.take(*s.machine, CURSOR_OFF), Change::blink_phase);
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::blink_phase);
  s.machine->cursor_shape = 0x2000;  // hidden
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
  EXPECT_FALSE(something_blinks(*s.machine));
  EXPECT_EQ(s.snapshot.take(*s.machine, CURSOR_OFF), Change::none);
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::none);
}

TEST(FrameSnapshot, TheCharacterPhaseCountsOnlyWithBlinkingCells) {
  Screen s;
  s.machine->cursor_shape = 0x2000;
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
  EXPECT_EQ(s.snapshot.take(*s.machine, CHARACTERS_OFF), Change::none);
  s.machine->text_memory[101] = 0x87;  // attribute bit 7
  EXPECT_TRUE(something_blinks(*s.machine));
  EXPECT_EQ(s.snapshot.take(*s.machine, CHARACTERS_OFF), Change::picture);
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::blink_phase);
  s.machine->blink_enabled = false;  // bit 7 means a bright background instead
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
  EXPECT_EQ(s.snapshot.take(*s.machine, CHARACTERS_OFF), Change::none);
}

TEST(FrameSnapshot, Mode13hDoesNotBlink) {
  Screen s;
  s.machine->mode = 0x13;
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
  EXPECT_FALSE(something_blinks(*s.machine));
  EXPECT_EQ(s.snapshot.take(*s.machine, BlinkPhase{false, false}), Change::none);
}

TEST(FrameSnapshot, ForgetMakesTheNextFrameCount) {
  Screen s;
  s.snapshot.forget();
  EXPECT_EQ(s.snapshot.take(*s.machine, ON), Change::picture);
}

}  // namespace
}  // namespace pc
