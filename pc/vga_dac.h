// VGA DAC ports.
//
//   3C7h  write: read index (the next data reads start at this register)
//   3C8h  write: write index (the next data writes go to this register)
//   3C9h  data: red, green, blue in turn; after blue the index moves on by one
//
// Written components keep their low 6 bits. A whole register read or written
// through the data port is traced (dac-read / dac-write).
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t DAC_READ_INDEX_PORT = 0x3C7;
inline constexpr std::uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
inline constexpr std::uint16_t DAC_DATA_PORT = 0x3C9;

void port_out(std::uint16_t port, std::uint8_t value);
std::uint8_t port_in(std::uint16_t port);

}  // namespace pc
