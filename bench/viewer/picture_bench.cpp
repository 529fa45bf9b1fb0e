// The picture decoder's speed on the machine's graphics window: decoding
// throughput in pixels per second for a run-heavy and a literal-heavy
// 320x200 picture and for each sample, each beside a memcpy (or for the
// run-heavy picture a memset) of the same 64,000 bytes timed in the same
// run (the samples also with the portable decoder where the wide one is
// taken), and the time of show_picture's twenty drawing passes (ten, the
// second mode set, ten more).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/process/quartiles.h"
#include "console/display.h"
#include "tools/pcx/sample_pictures.h"
#include "viewer/picture.h"
#include "viewer/row_decoders.h"
#include "viewer/viewer.h"

namespace {

constexpr std::size_t LOADED_BYTES = 65000;
constexpr double PIXELS = 320.0 * 200.0;

std::unique_ptr<std::uint8_t[]> loaded(const std::vector<std::uint8_t>& file) {
  auto buffer = std::make_unique<std::uint8_t[]>(PICTURE_BUFFER_BYTES);
  std::copy_n(file.begin(), std::min(file.size(), LOADED_BYTES), buffer.get());
  return buffer;
}

// Horizontal bands: every row five runs of 63 and one of 5 (12 bytes a row).
std::vector<std::uint8_t> run_heavy() {
  pcx::Image image = pcx::blank_image(320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) image.at(x, y) = static_cast<std::uint8_t>(32 + (y / 8) % 24);
  }
  return pcx::encode_picture(image, std::nullopt);
}

// No two neighbours alike and every value below C0h: 64,000 single pixels.
std::vector<std::uint8_t> literal_heavy() {
  pcx::Image image = pcx::blank_image(320, 200);
  std::uint32_t state = 12345;
  std::uint8_t last = 0xFF;
  for (auto& pixel : image.pixels) {
    do {
      state = state * 1664525U + 1013904223U;
      pixel = static_cast<std::uint8_t>((state >> 24) % 0xC0);
    } while (pixel == last);
    last = pixel;
  }
  return pcx::encode_picture(image, std::nullopt);
}

// The yardsticks: the same 64,000 bytes moved by the C library, as fast as
// the memory system lets a program write a screen.
enum class Yardstick { memcpy_64000, memset_64000 };

const char* yardstick_name(Yardstick yardstick) {
  return yardstick == Yardstick::memcpy_64000 ? "memcpy" : "memset";
}

void run_yardstick(Yardstick yardstick, const std::uint8_t* from) {
  if (yardstick == Yardstick::memcpy_64000) {
    std::memcpy(graphics_memory(), from, 64000);
  } else {
    std::memset(graphics_memory(), from[0], 64000);
  }
  benchmark::ClobberMemory();
}

// Each iteration times a batch of decodes and then the same number of
// yardstick moves, so both see the same machine at the same moment, by this
// thread's CPU time, which other work on the machine changes least. Counters:
// `times_yardstick`, the median of the iterations' ratios, and
// `times_yardstick_upper_quartile`, the figure a target is judged by;
// `decode_cpu_us` and `decode_wall_us`, a decode's CPU and wall time (medians).
void decode(benchmark::State& state, const std::vector<std::uint8_t>& file, Yardstick yardstick) {
  constexpr int BATCH = 32;
  const auto buffer = loaded(file);
  const std::vector<std::uint8_t> source(buffer.get(), buffer.get() + 64000);
  std::vector<double> ratios;
  std::vector<double> cpu_us;
  std::vector<double> wall_us;
  for (auto _ : state) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double start = bench::thread_cpu_ms();
    for (int i = 0; i < BATCH; ++i) {
      draw_picture(0, 0, buffer.get());
      benchmark::DoNotOptimize(graphics_memory()[0]);
      benchmark::ClobberMemory();
    }
    const double decoded = bench::thread_cpu_ms();
    const std::chrono::duration<double, std::micro> wall = std::chrono::steady_clock::now() - wall_start;
    for (int i = 0; i < BATCH; ++i) run_yardstick(yardstick, source.data());
    const double moved = bench::thread_cpu_ms();
    state.SetIterationTime((decoded - start) / 1e3 / BATCH);
    ratios.push_back((decoded - start) / (moved - decoded));
    cpu_us.push_back((decoded - start) * 1e3 / BATCH);
    wall_us.push_back(wall.count() / BATCH);
  }
  const bench::Quartiles ratio = bench::quartiles_of(ratios);
  state.counters["pixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  const std::string name = std::string("times_") + yardstick_name(yardstick);
  state.counters[name] = ratio.median;
  state.counters[name + "_upper_quartile"] = ratio.upper;
  state.counters["decode_cpu_us"] = bench::quartiles_of(cpu_us).median;
  state.counters["decode_wall_us"] = bench::quartiles_of(wall_us).median;
}

void BM_DecodeRunHeavy(benchmark::State& state) {
  decode(state, run_heavy(), Yardstick::memset_64000);
}
void BM_DecodeLiteralHeavy(benchmark::State& state) {
  decode(state, literal_heavy(), Yardstick::memcpy_64000);
}

// A sample, with the decoder draw_picture takes or with the portable one
// (what the wide one gains, in the same run).
void decode_sample(benchmark::State& state, bool portable) {
  const bool wide_before = use_wide_decoding(!portable);
  const auto samples = pcx::sample_pictures();
  const auto& sample = samples[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(portable ? sample.name + " (portable decoder)" : sample.name);
  decode(state, pcx::sample_file(sample), Yardstick::memcpy_64000);
  use_wide_decoding(wide_before);
}

void BM_DecodeSample(benchmark::State& state) {
  decode_sample(state, false);
}
void BM_DecodeSamplePortable(benchmark::State& state) {
  decode_sample(state, true);
}

// show_picture after its load: ten passes, mode 13h again, ten passes.
void twenty_passes(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  const auto buffer = loaded(file);
  set_display_mode(0x13);
  for (auto _ : state) {
    for (int pass = 0; pass < 10; ++pass) draw_picture(0, 0, buffer.get());
    set_display_mode(0x13);
    for (int pass = 0; pass < 10; ++pass) draw_picture(0, 0, buffer.get());
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(20 * PIXELS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TwentyPassesRunHeavy(benchmark::State& state) {
  twenty_passes(state, run_heavy());
}
void BM_TwentyPassesLiteralHeavy(benchmark::State& state) {
  twenty_passes(state, literal_heavy());
}
void BM_TwentyPassesPlasma(benchmark::State& state) {
  twenty_passes(state, pcx::sample_file(pcx::sample_pictures()[0]));
}

}  // namespace

// A fixed number of batches: enough for the quartiles, where a time goal
// would be met by the decodes alone (the manual time) and run the
// yardsticks on top for several times as long.
constexpr int DECODE_BATCHES = 401;
BENCHMARK(BM_DecodeRunHeavy)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(DECODE_BATCHES);
BENCHMARK(BM_DecodeLiteralHeavy)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(DECODE_BATCHES);
BENCHMARK(BM_DecodeSample)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(DECODE_BATCHES);
BENCHMARK(BM_DecodeSamplePortable)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(DECODE_BATCHES);
BENCHMARK(BM_TwentyPassesRunHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyPassesLiteralHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyPassesPlasma)->Unit(benchmark::kMillisecond);
