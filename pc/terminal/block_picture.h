// Mode 13h in a terminal without graphics: the picture drawn with the Block
// Elements symbols that common monospace fonts have, one symbol and two
// colours a cell.
//
// The picture fills the most of the terminal's cells in 4:3. Each cell is
// looked at as 8x8 samples, each the average of the picture's pixels under
// it weighted by how much of each pixel falls in it. For each cell the
// symbol and the two colours that come closest to its samples are chosen
// (least squares): a blank in one colour, the lower one to seven eighths
// (U+2581-2587; the half, U+2584, rather than the upper half, which fonts
// that draw blocks inset show in the wrong colour along the cell's top),
// the left one to seven eighths (U+2589-258F), a quadrant (U+2596-2598,
// U+259D) or two opposite quadrants (U+259A). Inverse symbols (the upper
// eighths, the three-quarter quadrants) are the same shapes with the
// colours swapped, and are not needed. In 256 colours, each candidate's
// colours are the palette's nearest to its averages and its error counts
// theirs, so the symbol is chosen for the colours the terminal will show.
// Pure: cells out.
#pragma once

#include <array>
#include <cstdint>

#include "pc/terminal/pixel_output.h"
#include "pc/terminal/terminal_colour.h"
#include "pc/terminal/text_frame.h"

namespace pc::terminal {

// The samples of one cell, 8 rows of 8 from its top left, red, green, blue
// each from 0 to 255.
inline constexpr int BLOCK_SAMPLES = 8;
using BlockSamples = std::array<std::array<float, 3>, BLOCK_SAMPLES * BLOCK_SAMPLES>;

// The cell that draws `samples` best at `depth`.
Cell best_block_cell(const BlockSamples& samples, ColourDepth depth);

// The picture filling the most of `columns` x `rows` cells in 4:3, for cells
// `cell_aspect` times taller than wide (2 for most fonts).
void block_frame(const Picture& picture, int columns, int rows, double cell_aspect, ColourDepth depth,
                 TextFrame& frame);

}  // namespace pc::terminal
