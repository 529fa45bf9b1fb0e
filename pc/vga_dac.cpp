#include "pc/vga_dac.h"

#include <cstdio>

#include "pc/machine.h"
#include "pc/trace.h"

namespace pc {
namespace {

void trace_register(const char* what, std::uint8_t index, const Rgb666& colour) {
  if (!tracing()) return;
  char event[40];
  std::snprintf(event, sizeof event, "%s %u %u %u %u", what, index, colour.red, colour.green, colour.blue);
  trace_event(event);
}

}  // namespace

void port_out(std::uint16_t port, std::uint8_t value) {
  DacPorts& ports = machine().dac_ports;
  switch (port) {
    case DAC_READ_INDEX_PORT:
      ports.read_index = value;
      ports.read_component = 0;
      break;
    case DAC_WRITE_INDEX_PORT:
      ports.write_index = value;
      ports.write_component = 0;
      break;
    case DAC_DATA_PORT: {
      ports.write_latch[ports.write_component] = value & 0x3F;
      if (++ports.write_component == 3) {
        Rgb666& entry = machine().dac[ports.write_index];
        entry = {ports.write_latch[0], ports.write_latch[1], ports.write_latch[2]};
        trace_register("dac-write", ports.write_index, entry);
        ports.write_component = 0;
        ++ports.write_index;
      }
      break;
    }
    default:
      break;  // no other port is wired
  }
}

std::uint8_t port_in(std::uint16_t port) {
  if (port != DAC_DATA_PORT) return 0xFF;  // an open bus reads all ones
  DacPorts& ports = machine().dac_ports;
  const Rgb666& entry = machine().dac[ports.read_index];
  const std::uint8_t components[3] = {entry.red, entry.green, entry.blue};
  const std::uint8_t value = components[ports.read_component];
  if (++ports.read_component == 3) {
    trace_register("dac-read", ports.read_index, entry);
    ports.read_component = 0;
    ++ports.read_index;
  }
  return value;
}

}  // namespace pc
