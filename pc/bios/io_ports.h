// The I/O ports a program reaches with OUT and IN. The DAC's (3C7h-3C9h,
// vga/dac.h) are the only ones wired. A whole register read or written
// through the data port is traced (dac-read / dac-write).
#pragma once

#include <cstdint>

namespace pc {

void port_out(std::uint16_t port, std::uint8_t value);
std::uint8_t port_in(std::uint16_t port);

}  // namespace pc
