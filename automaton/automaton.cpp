// The automaton program: a message for one second, then in the 80x50 text
// screen one red row per generation, scrolling, until a key is waiting; then
// the 80x25 screen with the closing image and "Later".
#include "automaton/automaton.h"

#include "automaton/closing_screen.h"
#include "automaton/pseudo_random.h"
#include "console/console.h"
#include "console/display.h"

namespace {

// The new state of a cell for s, the sum of the cell and its two neighbours
// (0 to 6): totalistic rule 1163, radius 1.
constexpr std::array<std::int16_t, 7> NEW_STATE = {2, 0, 0, 1, 2, 1, 1};

// What each state prints as.
constexpr std::array<char, 3> STATE_CHARACTER = {' ', '+', '#'};

constexpr const char* MESSAGE = "Press any key to quit.";
constexpr const char* FAREWELL = "Later";

constexpr std::uint8_t GENERATION_COLOUR = 4;  // red
constexpr std::uint8_t FAREWELL_COLOUR = 12;   // light red

constexpr std::uint16_t TEXT_80X50 = 0x103;  // mode 3 with the 8x8 font
constexpr std::uint16_t TEXT_80X25 = 0x003;

constexpr std::uint32_t MESSAGE_MS = 1000;
// The image holds 3,040 bytes; the program shows 3,000 of them, so row 19
// ends at column 60.
constexpr std::uint16_t CLOSING_SCREEN_SHOWN = 3000;

}  // namespace

CellRow CurrentRow;
CellRow NextRow;

void fill_starting_row() {
  for (int k = 1; k <= CELLS; ++k) CurrentRow.cell(k) = static_cast<std::int16_t>(random_below(3));
}

namespace {

// NEW_STATE[s], picked by comparing s with every sum in turn rather than by
// loading the table at s: the same value, in a form the compiler computes
// for eight cells at once.
std::int16_t new_state(std::int16_t s) {
  std::int16_t state = 0;
  for (std::size_t sum = 0; sum < NEW_STATE.size(); ++sum) {
    // All ones where s is this sum, else zero (as a negated 1 or 0: a choice here makes the compiler branch).
    const auto all_ones_at_sum =
        static_cast<std::int16_t>(-static_cast<std::int16_t>(s == static_cast<std::int16_t>(sum)));
    state = static_cast<std::int16_t>(state | (all_ones_at_sum & NEW_STATE[sum]));
  }
  return state;
}

}  // namespace

void next_generation() {
  for (int i = 2; i <= CELLS - 1; ++i) {
    const auto s =
        static_cast<std::int16_t>(CurrentRow.cell(i - 1) + CurrentRow.cell(i) + CurrentRow.cell(i + 1));
    NextRow.cell(i) = new_state(s);
  }
}

void draw_generation() {
  for (int k = 1; k <= CELLS; ++k) {
    put_char(STATE_CHARACTER[static_cast<std::size_t>(NextRow.cell(k))]);
    check_io();
  }
  new_line();
  check_io();
}

void run_automaton() {
  console_start();
  clear_window();
  put_text(MESSAGE);
  check_io();
  new_line();
  check_io();
  pause_ms(MESSAGE_MS);

  select_text_mode(TEXT_80X50);
  fill_starting_row();
  do {
    set_text_colour(GENERATION_COLOUR);
    next_generation();
    draw_generation();
    CurrentRow = NextRow;
  } while (!key_waiting());

  select_text_mode(TEXT_80X25);
  copy_to_text_memory(CLOSING_SCREEN, CLOSING_SCREEN_SHOWN);
  move_cursor(1, 21);
  set_text_colour(FAREWELL_COLOUR);
  put_text(FAREWELL);
  check_io();
  new_line();
  check_io();
  end_program(0);
}
