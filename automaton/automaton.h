// The automaton display: a one-dimensional cellular automaton of 79 cells with
// three states, one text row per generation, until a key is waiting.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int CELLS = 79;

// One generation: cells numbered 1 to 79, like the columns they are printed
// in. Each cell is a signed 16-bit number holding one of the states 0, 1, 2.
struct CellRow {
  std::array<std::int16_t, CELLS> cells{};

  std::int16_t& cell(int k) { return cells[static_cast<std::size_t>(k - 1)]; }
  std::int16_t cell(int k) const { return cells[static_cast<std::size_t>(k - 1)]; }
  friend bool operator==(const CellRow&, const CellRow&) = default;
};

// The generation the next one is computed from (at first the random starting
// row), and the generation being computed and printed. Cells 1 and 79 of
// NextRow are never assigned: they stay 0.
extern CellRow CurrentRow;
extern CellRow NextRow;

// The whole program: the console started, message, generations until a key waits, closing screen.
[[noreturn]] void run_automaton();
// Cells 1 to 79 of CurrentRow from random_below(3), in that order.
void fill_starting_row();
// Cells 2 to 78 of NextRow from CurrentRow, by the sum of each cell and its two neighbours.
void next_generation();
// NextRow as one line of 79 characters, then a line end.
void draw_generation();
