// The emulated PC's state, all of it in one record.
//
// Everything a program can observe lives here: the two memory windows, the
// VGA DAC and attribute controller, the BIOS video state, the keyboard buffer,
// the Ctrl-Break flag, the machine clock, DOS's open files and heap use, and
// the console's own variables.
// What only the host side of a run keeps (settings, front end, the key
// script's cursor, the trace file, the recording) lives beside it in the
// run's host side (pc/host/): a program sees none of it.
//
// How it is reached: the services (the BIOS's in pc/bios/video.h,
// keyboard.h and io_ports.h, the DAC's port logic in pc/vga/dac.h, DOS's in
// pc/dos/files.h and process.h; the clock, pc/host/services/clock.h; the key script,
// key_feeder.h; the trace, trace.h) reach the one machine through machine()
// (the_machine.h) on every call, and none takes a Machine parameter. The
// front ends cannot include the_machine.h: they are handed the machine
// (pc/host/front_end/front_end.h), read it to draw it, and change it only
// through deliver_key() and deliver_break() (pc/host/keys/keyboard.h). Procedures that read a given state,
// whichever machine's it is (dump.h, raster.h), take a const Machine&.
//
// Tests start from power-on state with reset_machine_for_test()
// (pc/host/services/services.h), the one way to reset: it clears the machine, the
// console's variables with it, and the run's host side together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace pc {

inline constexpr std::size_t TEXT_WINDOW_BYTES = 32768;      // segment B800h
inline constexpr std::size_t GRAPHICS_WINDOW_BYTES = 65536;  // segment A000h
inline constexpr std::size_t DAC_REGISTERS = 256;

// One DAC register: 6 bits kept per component (0-63).
struct Rgb666 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb666&, const Rgb666&) = default;
};

// A BIOS key word: scan code in the high byte, character in the low byte.
// Extended keys have character 00h.
using KeyWord = std::uint16_t;
constexpr KeyWord key_word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<KeyWord>(scan << 8 | character);
}
constexpr std::uint8_t key_character(KeyWord key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}
constexpr std::uint8_t key_scan(KeyWord key) {
  return static_cast<std::uint8_t>(key >> 8);
}

// The DAC's port-side state: ports 3C7h (read index), 3C8h (write index) and
// 3C9h (data). Each data access moves to the next component; after the third
// the register index advances by one. `reading`: the index last set was the
// read index (what the DAC state port 3C7h reports).
struct DacPorts {
  std::uint8_t read_index = 0;
  std::uint8_t read_component = 0;
  std::uint8_t write_index = 0;
  std::uint8_t write_component = 0;
  std::array<std::uint8_t, 3> write_latch{};
  bool reading = false;
};

// The console's own variables (console/console.h), kept as the program's
// run-time library keeps them in its memory: here, so that the machine's
// reset sets them with the rest. The cursor is the BIOS's (cursor_column,
// cursor_row below): the console keeps no copy of it.
struct ConsoleState {
  std::uint8_t startup_attribute = 0x07;
  std::uint8_t attribute = 0x07;  // the current one
  // The window, in screen positions from 0.
  std::uint8_t window_left = 0;
  std::uint8_t window_top = 0;
  std::uint8_t window_right = 79;
  std::uint8_t window_bottom = 24;
  // The scan code an extended key leaves for the next take_key.
  std::uint8_t pending_scan_code = 0;
  // The pending input/output error (check_io), and the operation that left it.
  std::uint16_t io_result = 0;
  const char* io_location = "";
  // The line editor's buffer: what earlier input left there can be brought
  // back (126 characters and the Enter after them).
  std::array<std::uint8_t, 127> line_buffer{};
};

// DOS's part: the process's open files (handle -> the host's descriptor
// behind it) and how much of the program's heap its blocks take.
struct DosState {
  std::map<std::uint16_t, int> open_files;
  std::uint32_t heap_used = 0;
};

struct Machine {
  // Memory windows, each on a cache line's start (the picture decoder's
  // 64-byte stores then split no more lines than they must).
  alignas(64) std::array<std::uint8_t, TEXT_WINDOW_BYTES> text_memory{};
  alignas(64) std::array<std::uint8_t, GRAPHICS_WINDOW_BYTES> graphics_memory{};

  // VGA colour hardware.
  std::array<Rgb666, DAC_REGISTERS> dac{};
  DacPorts dac_ports{};
  // Attribute controller palette registers 00h-0Fh: text colour -> DAC index.
  std::array<std::uint8_t, 16> attribute_palette{};
  // Attribute mode control bit 3: attribute bit 7 blinks (else bright background).
  bool blink_enabled = true;

  // BIOS video state (as in the BIOS data area).
  std::uint8_t mode = 0x03;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t font_height = 16;
  // The cursor, from 0, as whole words: the console's write of a character
  // loads the column the write before stored, and the processor hands a
  // stored word on to its load at once (console/console.cpp).
  int cursor_column = 0;
  int cursor_row = 0;
  std::uint16_t cursor_shape = 0x0607;

  // Keyboard.
  std::deque<KeyWord> keyboard_buffer;
  bool break_pending = false;   // set by the Ctrl-Break interrupt, cleared by the console
  std::uint64_t key_polls = 0;  // how often the program asked whether a key waits

  // Machine clock in microseconds since power-on (virtual clock: advanced by
  // pauses and key waits; real clock: refreshed from the host clock).
  std::uint64_t clock_us = 0;

  // Everything the program wrote to standard output, as written.
  std::string standard_output;

  DosState dos;
  ConsoleState console;
};

// True in a text mode (the text window is what the screen shows).
inline bool in_text_mode(const Machine& m) {
  return m.mode <= 0x03 || m.mode == 0x07;
}

}  // namespace pc
