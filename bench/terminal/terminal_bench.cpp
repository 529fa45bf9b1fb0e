// Bytes a frame (the "bytes_per_frame" counter) and frames a second (items
// per second) of what the terminal front end sends.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "pc/host/front_end/turn_pacer.h"
#include "pc/terminal/block_picture.h"
#include "pc/terminal/emulated_screen.h"
#include "pc/terminal/key_decoder.h"
#include "pc/terminal/pixel_output.h"
#include "pc/terminal/screen_writer.h"
#include "pc/vga/default_palettes.h"
#include "tools/pcx/sample_pictures.h"

namespace pc::terminal {
namespace {

// The 16 colours of the VGA text modes.
const std::array<Rgb888, 16> VGA = mode03_text_colours();

TextFrame random_screen(std::mt19937& random, int columns, int rows) {
  TextFrame frame;
  frame.resize(columns, rows);
  for (Cell& cell : frame.cells) {
    cell = Cell{static_cast<std::uint8_t>(0x21 + random() % 0xDE), VGA[random() % 16], VGA[random() % 8]};
  }
  return frame;
}

// One automaton generation: 79 cells of " ", "+" or "#" in red, column 80 blank.
void automaton_row(std::mt19937& random, TextFrame& frame, int row) {
  for (int column = 0; column < frame.columns; ++column) {
    const char state = column == 0 || column >= 79 ? ' ' : "+# "[random() % 3];
    frame.at(column, row) = Cell{static_cast<std::uint8_t>(state), VGA[4], VGA[0]};
  }
}

void scroll(std::mt19937& random, TextFrame& frame, int rows) {
  const auto columns = static_cast<std::size_t>(frame.columns);
  std::copy(frame.cells.begin() + static_cast<std::ptrdiff_t>(rows * columns), frame.cells.end(),
            frame.cells.begin());
  for (int row = frame.rows - rows; row < frame.rows; ++row) automaton_row(random, frame, row);
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The key decoder's cost a byte must not grow with the input: N bytes after
// ESC ] (a string that is never ended, so typed), in the front end's 4 KB
// reads; the complexity fit should say O(N).
void BM_KeyDecoderUnendedString(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string input = "\x1b]" + std::string(length, 'a');
  std::vector<KeyEvent> keys;
  keys.reserve(length + 2);
  for (auto _ : state) {
    KeyDecoder decoder;
    keys.clear();
    for (std::size_t at = 0; at < input.size(); at += 4096)
      decoder.feed(std::string_view(input).substr(at, 4096), keys);
    decoder.expire(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeyDecoderUnendedString)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Complexity(benchmark::oN);

// Every cell of an 80x25 screen different from the last frame.
void BM_FullTextScreen(benchmark::State& state) {
  std::mt19937 random(1);
  const TextFrame screens[2] = {random_screen(random, 80, 25), random_screen(random, 80, 25)};
  ScreenWriter writer(state.range(0) != 0 ? ColourDepth::palette256 : ColourDepth::truecolour);
  writer.set_terminal_size(80, 25);
  std::string out;
  std::size_t bytes = 0;
  int which = 0;
  for (auto _ : state) {
    out.clear();
    writer.draw(screens[which], out);
    which ^= 1;
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_FullTextScreen)->Arg(0)->Arg(1)->ArgName("palette256");

// The automaton's 80x50 screen scrolled by `range(0)` generations a frame.
void BM_ScrollingScreen(benchmark::State& state) {
  std::mt19937 random(2);
  TextFrame frame;
  frame.resize(80, 50);
  for (int row = 0; row < 50; ++row) automaton_row(random, frame, row);
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(80, 50);
  std::string out;
  writer.draw(frame, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    scroll(random, frame, static_cast<int>(state.range(0)));
    out.clear();
    writer.draw(frame, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_ScrollingScreen)->Arg(1)->Arg(3)->Arg(10)->ArgName("rows");

// The same scrolling screen drawn whole every frame, as with no diffing.
void BM_ScrollingScreenFullRedraw(benchmark::State& state) {
  std::mt19937 random(2);
  TextFrame frame;
  frame.resize(80, 50);
  for (int row = 0; row < 50; ++row) automaton_row(random, frame, row);
  ScreenWriter writer(ColourDepth::truecolour);
  writer.set_terminal_size(80, 50);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    scroll(random, frame, 1);
    writer.forget();
    out.clear();
    writer.draw(frame, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_ScrollingScreenFullRedraw);

// A mode 13h sample picture in the default palette.
struct SamplePicture {
  pcx::Image image = pcx::plasma_picture();
  std::array<Rgb666, DAC_REGISTERS> dac{};
  SamplePicture() { std::copy(MODE13_DEFAULT_DAC.begin(), MODE13_DEFAULT_DAC.end(), dac.begin()); }
  Picture picture() const { return Picture{image.pixels.data(), &dac}; }
};

void BM_PictureSixel(benchmark::State& state) {
  const SamplePicture sample;
  // The picture at 80x25 cells of 9x19 pixels, or at 120x45 of 8x16; with 256
  // colour registers, or xterm's 1024, which smooth it.
  const PicturePlacement place = state.range(0) == 0 ? place_picture(PixelForm::sixel, 80, 25, 9, 19)
                                                     : place_picture(PixelForm::sixel, 120, 45, 8, 16);
  const auto registers = static_cast<int>(state.range(1));
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    append_sixel(sample.picture(), place, registers, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_PictureSixel)->ArgsProduct({{0, 1}, {256, 1024}})->ArgNames({"large", "registers"});

void BM_PictureKitty(benchmark::State& state) {
  const SamplePicture sample;
  const PicturePlacement place = state.range(0) == 0 ? place_picture(PixelForm::kitty, 80, 25, 9, 19)
                                                     : place_picture(PixelForm::kitty, 120, 45, 8, 16);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    append_kitty(sample.picture(), place, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_PictureKitty)->Arg(0)->Arg(1)->ArgName("large");

// Block symbols in an 80x50 terminal: the picture as cells, then written; the
// first frame whole (unchanged 0) or the same picture again (1: nothing to
// send); in 24-bit colour (palette 0) or 256 colours (1).
void BM_PictureBlocks(benchmark::State& state) {
  const SamplePicture sample;
  const ColourDepth depth = state.range(1) == 0 ? ColourDepth::truecolour : ColourDepth::palette256;
  ScreenWriter writer(depth);
  writer.set_terminal_size(80, 50);
  TextFrame frame;
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    block_frame(sample.picture(), 80, 50, 2.0, depth, frame);
    if (state.range(0) == 0) writer.forget();
    out.clear();
    writer.draw(frame, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_PictureBlocks)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"unchanged", "palette"});

// Reading the 80x50 text screen from the machine, as each frame does.
void BM_ReadTextScreen(benchmark::State& state) {
  static Machine machine;
  std::copy(MODE03_DEFAULT_DAC.begin(), MODE03_DEFAULT_DAC.end(), machine.dac.begin());
  machine.attribute_palette = MODE03_ATTRIBUTE_PALETTE;
  machine.rows = 50;
  TextFrame frame;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_text_screen(machine, BlinkPhase{}, frame));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadTextScreen);

// What a turn costs when nothing is due where every pass is a turn (a host
// with no turn timer: the page): the pacer's count (turn_pacer.h), at the
// interval the front ends ask for.
void BM_TurnWithNothingDue(benchmark::State& state) {
  TurnPacer pacer(std::chrono::milliseconds(1));
  TurnPacer::Clock::time_point now;
  std::int64_t looks = 0;
  for (auto _ : state) {
    if (pacer.due(now)) ++looks;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["looks_at_clock"] =
      benchmark::Counter(static_cast<double>(looks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TurnWithNothingDue);

// For comparison: reading the steady clock on every call.
void BM_SteadyClockNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SteadyClockNow);

}  // namespace
}  // namespace pc::terminal
