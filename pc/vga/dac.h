// The VGA DAC's port logic.
//
//   3C7h  write: read index (the next data reads start at this register)
//         read: the DAC state, 03h after a read index was set, 00h after a
//         write index (and at power-on)
//   3C8h  write: write index (the next data writes go to this register)
//         read: the write index, the register the next data writes go to
//   3C9h  data: red, green, blue in turn; after blue the index moves on by one
//
// Written components keep their low 6 bits. Other ports are not the DAC's:
// a write to one changes nothing, a read gives an open bus's all ones. The
// traced port accesses a program makes are in bios/io_ports.h.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine/machine.h"

namespace pc {

inline constexpr std::uint16_t DAC_READ_INDEX_PORT = 0x3C7;
inline constexpr std::uint16_t DAC_STATE_PORT = 0x3C7;  // the same port, read
inline constexpr std::uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
inline constexpr std::uint16_t DAC_DATA_PORT = 0x3C9;

// Each returns the register a data access completed (its third component), if any.
std::optional<std::uint8_t> dac_port_out(Machine& machine, std::uint16_t port, std::uint8_t value);
std::optional<std::uint8_t> dac_port_in(Machine& machine, std::uint16_t port, std::uint8_t& value);

}  // namespace pc
