// The picture decoder's speed on the machine's graphics window: decoding
// throughput in pixels per second for a run-heavy and a literal-heavy
// 320x200 picture and for each sample, and the time of show_picture's twenty
// drawing passes (ten, the second mode set, ten more).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "console/display.h"
#include "tools/pcx/sample_pictures.h"
#include "viewer/picture.h"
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

void decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  const auto buffer = loaded(file);
  for (auto _ : state) {
    draw_picture(0, 0, buffer.get());
    benchmark::DoNotOptimize(graphics_memory()[0]);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void BM_DecodeRunHeavy(benchmark::State& state) {
  decode(state, run_heavy());
}
void BM_DecodeLiteralHeavy(benchmark::State& state) {
  decode(state, literal_heavy());
}

void BM_DecodeSample(benchmark::State& state) {
  const auto samples = pcx::sample_pictures();
  const auto& sample = samples[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(sample.name);
  decode(state, pcx::sample_file(sample));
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

BENCHMARK(BM_DecodeRunHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLiteralHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeSample)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyPassesRunHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyPassesLiteralHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyPassesPlasma)->Unit(benchmark::kMillisecond);
