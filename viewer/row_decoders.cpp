#include "viewer/row_decoders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define PC_WIDE_DECODING 1
#endif

namespace {

constexpr std::size_t BLOCK = 16;

// `count` bytes to `to` without a call: blocks of 16, the last one ending on
// the last byte (overlapping the one before it); below 16 bytes two
// overlapping halves of 8, 4 or 2 bytes. `step` 1 copies `from`; `step` 0
// repeats its first 16 bytes (a run). No byte past `count` is written.
void block_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t count, std::size_t step) {
  if (count >= BLOCK) {
    for (std::size_t done = 0; done + BLOCK < count; done += BLOCK) {
      std::memcpy(to + done, from + step * done, BLOCK);
    }
    std::memcpy(to + count - BLOCK, from + step * (count - BLOCK), BLOCK);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + step * (count - 8), 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + step * (count - 4), 4);
  } else if (count >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + count - 2, from + step * (count - 2), 2);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

void put_run(std::uint8_t* pixels, std::uint8_t value, std::uint8_t count) {
  std::array<std::uint8_t, BLOCK> block;
  block.fill(value);
  block_copy(pixels, block.data(), count, 0);
}

// How many of the 16 bytes from `bytes` come before the first run opener
// (a byte with both top bits set): 16 when none is among them. Eight bytes
// at a time, as two words: bit 7 of `word & word << 1` is set in a byte
// exactly where its two top bits are. "None" is answered with a constant,
// so that looking at the next block need not wait for this one's answer.
std::size_t literals_in_block(const std::uint8_t* bytes) {
  constexpr std::uint64_t TOP_BITS = 0x8080808080808080;
  std::array<std::uint64_t, BLOCK / 8> words;
  std::memcpy(words.data(), bytes, BLOCK);
  for (std::size_t half = 0; half < words.size(); ++half) {
    const std::uint64_t openers = words[half] & words[half] << 1 & TOP_BITS;
    if (openers == 0) continue;
    const int bits_before =
        std::endian::native == std::endian::little ? std::countr_zero(openers) : std::countl_zero(openers);
    return 8 * half + static_cast<std::size_t>(bits_before) / 8;
  }
  return BLOCK;
}

// The stretch of literal pixels from `bytes`: up to the next run opener, at
// most `most` bytes. It reads whole blocks, up to 15 bytes past the stretch.
std::size_t literal_stretch(const std::uint8_t* bytes, std::size_t most) {
  std::size_t length = 0;
  std::size_t found = BLOCK;
  while (found == BLOCK && length < most) {
    found = literals_in_block(bytes + length);
    length += found;
  }
  return std::min(length, most);
}

}  // namespace

// The part of a row decoded without looking at the buffer's end or the
// window's. While the buffer holds twice the row's missing pixels and a
// block besides, no byte the row can need lies at or past the buffer's end:
// a run writes at least one pixel for its two bytes, a literal one for its
// one, and a stretch reads at most a block past itself. Only a run of zero
// pixels takes room without writing; after one the room is looked at again.
void decode_with_room(const std::uint8_t* picture, std::uint32_t& at, std::int32_t& written,
                      std::int32_t width, std::uint8_t* row) {
  const auto has_room = [&] {
    return std::int64_t{at} + 2 * std::int64_t{width - written} + std::int64_t{BLOCK} <= SOURCE_END;
  };
  if (!has_room()) return;
  while (written < width) {
    const std::uint8_t byte = picture[at];
    if (byte >= RUN_MARK) {
      const std::uint8_t count = byte & RUN_COUNT;
      put_run(row + written, picture[at + 1], count);
      at += 2;
      written += count;
      if (count == 0 && !has_room()) return;
    } else if (picture[at + 1] >= RUN_MARK) {  // a single literal pixel
      row[written] = byte;
      at += 1;
      written += 1;
    } else if (picture[at + 2] >= RUN_MARK && width - written >= 2) {  // two literal pixels
      std::memcpy(row + written, picture + at, 2);
      at += 2;
      written += 2;
    } else {
      const std::size_t length = literal_stretch(picture + at, static_cast<std::size_t>(width - written));
      block_copy(row + written, picture + at, length, 1);
      at += static_cast<std::uint32_t>(length);
      written += static_cast<std::int32_t>(length);
    }
  }
}

#ifdef PC_WIDE_DECODING

#define PC_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2")))

namespace {

constexpr std::uint32_t WIDE = 64;
constexpr std::uint32_t HALF = WIDE / 2;

// Which bytes of a 64-byte block open a run, its first byte being a token's
// start, from `high`, the bytes with both top bits set: in a stretch of such
// bytes the first opens a run, the next is its value, the next opens one
// again, and so on. A stretch that starts at an even place has its openers
// at even places, one that starts at an odd place at odd ones. Adding each
// even-starting stretch's first bit carries through that stretch and clears
// it, which tells the two kinds apart.
PC_WIDE_TARGET std::uint64_t run_openers(std::uint64_t high) {
  constexpr std::uint64_t EVEN_PLACES = 0x5555555555555555;
  const std::uint64_t starts = high & ~(high << 1);
  const std::uint64_t even_started = high & ~(high + (starts & EVEN_PLACES));
  return (even_started & EVEN_PLACES) | (high & ~even_started & ~EVEN_PLACES);
}

// The run openers of a block from place `from` on, a token's start (see
// run_openers); `end` is set to where the block's tokens end: 64, or 63 when
// the last byte opens a run whose value lies in the next block.
PC_WIDE_TARGET std::uint64_t block_openers(std::uint64_t high, std::uint32_t from, std::uint32_t& end) {
  std::uint64_t openers = run_openers(high >> from) << from;
  end = WIDE;
  if ((openers >> (WIDE - 1)) != 0) {
    openers &= ~(std::uint64_t{1} << (WIDE - 1));
    end = WIDE - 1;
  }
  return openers;
}

PC_WIDE_TARGET __m512i load_block(const std::uint8_t* from) {
  return _mm512_loadu_si512(from);
}

// The bytes of a block with both top bits set.
PC_WIDE_TARGET std::uint64_t run_marks(const std::uint8_t* from) {
  return _mm512_cmpge_epu8_mask(load_block(from), _mm512_set1_epi8(static_cast<char>(RUN_MARK)));
}

// The literal stretch from `from` up to `opener` and then the run it opens,
// drawn from `out` on; returns the place after the run. Both in one block:
// the stretch is at most 63 bytes, the run at most 63 pixels. Two 32-byte
// stores where the two fit in 32 bytes (short runs between short stretches,
// the common case), else two of 64.
PC_WIDE_TARGET std::uint8_t* put_stretch_and_run(std::uint8_t* out, const std::uint8_t* from,
                                                 const std::uint8_t* opener) {
  const auto literals = static_cast<std::size_t>(opener - from);
  const std::size_t count = *opener & RUN_COUNT;
  const __m512i stretch = load_block(from);
  const __m512i run = _mm512_set1_epi8(static_cast<char>(opener[1]));
  if (literals + count <= HALF) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(stretch));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + literals), _mm512_castsi512_si256(run));
  } else {
    _mm512_storeu_si512(out, stretch);
    _mm512_storeu_si512(out + literals, run);
  }
  return out + literals + count;
}

// The tokens of a block from place `next` on, to the block's end (`next`
// then `end`) or the row's end: false when the block ends first. Each run
// goes with the literal stretch before it (put_stretch_and_run), then the
// literals up to the block's end go as one 64-byte store. A row ends inside
// a stretch or after a run, exactly where the byte-by-byte decoder ends it.
PC_WIDE_TARGET bool decode_tokens(const std::uint8_t* block, std::uint64_t& openers, std::uint32_t end,
                                  std::uint32_t& next, std::uint8_t* row, std::int32_t& drawn,
                                  std::int32_t width) {
  const std::uint8_t* from = block + next;
  std::uint8_t* out = row + drawn;
  std::uint8_t* const row_end = row + width;
  bool complete = false;
  while (openers != 0) {
    const std::uint8_t* const opener = block + std::countr_zero(openers);
    if (out + (opener - from) >= row_end) {  // the row ends among the literals
      _mm512_storeu_si512(out, load_block(from));
      from += row_end - out;
      out = row_end;
      complete = true;
      break;
    }
    out = put_stretch_and_run(out, from, opener);
    from = opener + 2;
    openers &= openers - 1;
    if (out >= row_end) {
      complete = true;
      break;
    }
  }
  if (!complete) {
    const auto literals = std::min(static_cast<std::ptrdiff_t>(block + end - from), row_end - out);
    _mm512_storeu_si512(out, load_block(from));
    out += literals;
    from += literals;
    complete = out >= row_end;
  }
  next = static_cast<std::uint32_t>(from - block);
  drawn = static_cast<std::int32_t>(out - row);
  return complete;
}

// The pixels a block's tokens to `end` draw, `openers` its run openers:
// each run its count, every other byte but the runs' values one literal.
PC_WIDE_TARGET std::uint32_t block_pixels(const std::uint8_t* block, std::uint64_t openers,
                                          std::uint32_t end) {
  const __m512i opener_bytes = _mm512_maskz_mov_epi8(openers, load_block(block));
  const auto opener_sum = static_cast<std::uint32_t>(
      _mm512_reduce_add_epi64(_mm512_sad_epu8(opener_bytes, _mm512_setzero_si512())));
  const auto runs = static_cast<std::uint32_t>(std::popcount(openers));
  return opener_sum - (RUN_MARK + 2) * runs + end;
}

// Whether every run of a block (`openers` its run openers) is at most 32
// pixels and every stretch of literals at most 32 bytes. A longer stretch
// in 64 bytes takes in both place 31 and place 32: with `above` literals from
// place 32 up, it is long where the `33 - above` places below 32 are
// literals too (none where place 32 is not one). A stretch of the block's
// last literals, which goes as one 64-byte store, is counted too, and so is
// a last byte that opens a run in the next block: both are rare.
PC_WIDE_TARGET bool short_tokens(__m512i bytes, std::uint64_t openers) {
  const std::uint64_t not_literals = openers | openers << 1;
  const std::uint32_t above = _tzcnt_u32(static_cast<std::uint32_t>(not_literals >> HALF));
  const std::uint64_t below = std::uint64_t{static_cast<std::uint32_t>(not_literals)} << 1 | 1;
  const std::uint64_t long_runs =
      _mm512_mask_cmpgt_epu8_mask(openers, bytes, _mm512_set1_epi8(static_cast<char>(RUN_MARK + HALF)));
  return (long_runs == 0) & ((below >> above) != 0);
}

// decode_tokens for a whole block that the row goes on past (block_pixels
// is less than the pixels it lacks): no look at the row's end. Where its
// runs and stretches are short (short_tokens), each is one 32-byte store
// with no choice to make, and where the pixels go is kept as one pointer,
// `to`, at which a literal at place 64 would land (a literal at place `p`
// lands 64 - `p` bytes before it): a run moves it on by its count less its
// two bytes, its opener less C2h. A stretch is reached from the place of
// the opener before it, the two bytes past it part of the store's and the
// load's address rather than one more sum a run. Otherwise each run and
// stretch goes as put_stretch_and_run puts it.
PC_WIDE_TARGET void decode_block_in_row(const std::uint8_t* block, std::uint64_t openers, std::uint8_t* out) {
  if (!short_tokens(load_block(block), openers)) {
    const std::uint8_t* from = block;
    for (; openers != 0; openers &= openers - 1) {
      const std::uint8_t* const opener = block + std::countr_zero(openers);
      out = put_stretch_and_run(out, from, opener);
      from = opener + 2;
    }
    _mm512_storeu_si512(out, load_block(from));
    return;
  }
  std::uint8_t* to = out + WIDE;
  const std::uint8_t* const stretches = block + 2;  // the stretch after the opener at place p: p + 2 on
  std::ptrdiff_t last = -2;                         // the place of the last run's opener
  for (; openers != 0; openers = _blsr_u64(openers)) {
    const auto opener = static_cast<std::ptrdiff_t>(_tzcnt_u64(openers));
    const std::uint8_t mark = block[opener];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to - (WIDE - 2) + last),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stretches + last)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to - WIDE + opener),
                        _mm256_set1_epi8(static_cast<char>(block[opener + 1])));
    to += static_cast<std::ptrdiff_t>(mark) - (RUN_MARK + 2);
    last = opener;
  }
  _mm512_storeu_si512(to - (WIDE - 2) + last, load_block(stretches + last));
}

// decode_tokens for a block of runs only, one after another from `next`
// (a picture of wide flat stretches): no stretch to look for.
PC_WIDE_TARGET bool decode_runs(const std::uint8_t* block, std::uint32_t end, std::uint32_t& next,
                                std::uint8_t* row, std::int32_t& drawn, std::int32_t width) {
  for (; next + 1 < end; next += 2) {
    _mm512_storeu_si512(row + drawn, _mm512_set1_epi8(static_cast<char>(block[next + 1])));
    drawn += block[next] & RUN_COUNT;
    if (drawn >= width) {
      next += 2;
      return true;
    }
  }
  return false;
}

// Whether the buffer's last bytes hold no byte with both top bits set: no
// run opens there. Those of a loaded picture are zeros (the load reads at
// most 65,000 bytes into a zero-filled buffer).
constexpr std::uint32_t QUIET_TAIL = 4 * WIDE;
// The wide decoder stops when fewer bytes than this are left: at least 64
// of them (a block takes at most 66 with an odd width's skip).
constexpr std::uint32_t STOP_BEFORE_END = 3 * WIDE;
static_assert(STOP_BEFORE_END - (WIDE + 2) >= WIDE && STOP_BEFORE_END <= QUIET_TAIL);

PC_WIDE_TARGET bool tail_without_runs(const std::uint8_t* picture) {
  std::uint64_t marks = 0;
  for (std::uint32_t place = SOURCE_END - QUIET_TAIL; place < SOURCE_END; place += WIDE) {
    marks |= run_marks(picture + place);
  }
  return marks == 0;
}

}  // namespace

// 64 source bytes at a time: a block's run openers found at once
// (run_openers), then its tokens: decode_block_in_row where the row goes on
// past the block (what it draws, block_pixels, is summed first), else
// decode_tokens, or decode_runs for a block of runs only. The next row goes
// on in the same block: its openers stay as they are, or after the skip of
// an odd width are found again from the new start. A block's last byte
// opening a run waits for the next block, which starts with it.
// Every store is a plain one of 32 or 64 bytes that starts at the row's next
// pixel, so none writes below the pixels drawn before it: its bytes past its
// own pixels, at most 64, are written again as the row's next pixels are
// drawn; those that a row's last stores wrote past its last pixel (all
// less than 64 bytes past its width, as every store starts inside the row)
// are put back from a copy taken when the row started.
// A block is taken only while the buffer holds 192 bytes from it on (a
// stretch is loaded from its first byte: up to 127 bytes past the block's
// start); a row only while it ends, with the 64 bytes after its width,
// before the window's end. A row it stops in goes on elsewhere; its stray
// bytes, all within 64 bytes after the last pixel drawn, are written again
// by that row's next 64 pixels, or lie past its width and are put back here.
// That holds because the row then does draw those pixels unless it is
// complete first: nothing is decoded here unless the buffer's last 256
// bytes hold no run (tail_without_runs), so the at least 64 bytes left when
// it stops are each a pixel.
PC_WIDE_TARGET WideRows decode_rows_wide(const std::uint8_t* picture, std::uint32_t at, std::int32_t width,
                                         std::int32_t rows, std::uint16_t row_start, std::uint8_t* window) {
  const auto row_fits = [width](std::uint16_t start) {
    return std::uint32_t{start} + static_cast<std::uint32_t>(width) + WIDE <= WINDOW_BYTES;
  };
  if (width <= 0 || rows <= 0 || !row_fits(row_start) || !tail_without_runs(picture)) return {at, 0, 0};
  const std::uint32_t skip = (width & 1) != 0 ? 2 : 0;
  std::uint8_t* row = window + row_start;
  __m512i after_row = load_block(row + width);
  std::int32_t drawn = 0;
  std::int32_t done = 0;
  // The next block's run marks are found before this one is decoded, so
  // that they are ready when the loop over this one's runs ends.
  std::uint32_t ready_at = SOURCE_END;
  std::uint64_t ready_high = 0;
  while (at + STOP_BEFORE_END <= SOURCE_END) {
    const std::uint8_t* const block = picture + at;
    const std::uint64_t high = at == ready_at ? ready_high : run_marks(block);
    std::uint32_t end = 0;
    std::uint64_t openers = block_openers(high, 0, end);
    ready_at = at + end;
    if (ready_at + 2 * WIDE <= SOURCE_END) {
      ready_high = run_marks(picture + ready_at);
    }
    if (openers == 0 && end == WIDE && drawn + static_cast<std::int32_t>(WIDE) < width) {
      _mm512_storeu_si512(row + drawn, load_block(block));  // a block of literals inside the row
      drawn += static_cast<std::int32_t>(WIDE);
      at += WIDE;
      continue;
    }
    std::uint32_t next = 0;  // the next token's place in the block
    const bool runs_only = _bzhi_u64(~(openers | openers << 1), end) == 0;
    if (!runs_only) {
      const auto pixels = static_cast<std::int32_t>(block_pixels(block, openers, end));
      if (drawn + pixels < width) {
        decode_block_in_row(block, openers, row + drawn);
        drawn += pixels;
        at += end;
        continue;
      }
    }
    while (runs_only ? decode_runs(block, end, next, row, drawn, width)
                     : decode_tokens(block, openers, end, next, row, drawn, width)) {
      // The row is complete: what its stores wrote past its last pixel is put back.
      _mm512_mask_storeu_epi8(row + width, ~std::uint64_t{0} << static_cast<std::uint32_t>(drawn - width),
                              after_row);
      ++done;
      row_start = static_cast<std::uint16_t>(row_start + SCREEN_ROW_BYTES);
      next += skip;
      if (done == rows || !row_fits(row_start)) return {at + next, 0, done};
      row = window + row_start;
      after_row = load_block(row + width);
      drawn = 0;
      if (next >= end) break;
      if (skip != 0) openers = block_openers(high, next, end);
    }
    at += next;
  }
  // Stopped inside a row: its stores' stray bytes below its width are
  // written again as the row goes on; those past it are put back now.
  if (drawn > 0) _mm512_storeu_si512(row + width, after_row);
  return {at, drawn, done};
}

namespace {

// The processor's features: AVX-512 (foundation, byte and word, vector
// length) where the system saves its registers, and the bit manipulation
// sets, asked of the processor once, with the compiler's CPUID header: four
// questions. (The compiler's own run-time check asks about a dozen at the
// program's start, and a virtual machine's host answers each in some
// microseconds: together as long as a few of the picture show's decodes.)
__attribute__((target("xsave"))) bool processor_decodes_wide() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
  // The registers the system saves on a switch: SSE, AVX, the opmasks and
  // both halves of the 512-bit registers.
  constexpr unsigned long long AVX512_STATE = 0xe6;
  if ((_xgetbv(0) & AVX512_STATE) != AVX512_STATE) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned WANTED = bit_AVX512F | bit_AVX512BW | bit_AVX512VL | bit_BMI | bit_BMI2;
  return (ebx & WANTED) == WANTED;
}

}  // namespace

bool wide_decoding_available() {
  static const bool available = processor_decodes_wide();
  return available;
}

#else

WideRows decode_rows_wide(const std::uint8_t* /*picture*/, std::uint32_t at, std::int32_t /*width*/,
                          std::int32_t /*rows*/, std::uint16_t /*row_start*/, std::uint8_t* /*window*/) {
  return {at, 0, 0};
}

bool wide_decoding_available() {
  return false;
}

#endif

namespace {

bool WideDecodingOff = false;

}  // namespace

bool wide_decoding() {
  return !WideDecodingOff && wide_decoding_available();
}

bool use_wide_decoding(bool on) {
  const bool before = !WideDecodingOff;
  WideDecodingOff = !on;
  return before;
}
