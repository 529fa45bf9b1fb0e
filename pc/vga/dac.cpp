#include "pc/vga/dac.h"

namespace pc {

std::optional<std::uint8_t> dac_port_out(Machine& machine, std::uint16_t port, std::uint8_t value) {
  DacPorts& ports = machine.dac_ports;
  switch (port) {
    case DAC_READ_INDEX_PORT:
      ports.read_index = value;
      ports.read_component = 0;
      ports.reading = true;
      return std::nullopt;
    case DAC_WRITE_INDEX_PORT:
      ports.write_index = value;
      ports.write_component = 0;
      ports.reading = false;
      return std::nullopt;
    case DAC_DATA_PORT: {
      ports.write_latch[ports.write_component] = value & 0x3F;
      if (++ports.write_component < 3) return std::nullopt;
      const std::uint8_t index = ports.write_index;
      machine.dac[index] = {ports.write_latch[0], ports.write_latch[1], ports.write_latch[2]};
      ports.write_component = 0;
      ++ports.write_index;
      return index;
    }
    default:
      return std::nullopt;  // no other port is wired
  }
}

namespace {

constexpr std::uint8_t DAC_STATE_READING = 0x03;
constexpr std::uint8_t DAC_STATE_WRITING = 0x00;

}  // namespace

std::optional<std::uint8_t> dac_port_in(Machine& machine, std::uint16_t port, std::uint8_t& value) {
  DacPorts& ports = machine.dac_ports;
  switch (port) {
    case DAC_STATE_PORT:
      value = ports.reading ? DAC_STATE_READING : DAC_STATE_WRITING;
      return std::nullopt;
    case DAC_WRITE_INDEX_PORT:
      value = ports.write_index;
      return std::nullopt;
    case DAC_DATA_PORT:
      break;
    default:
      value = 0xFF;  // an open bus reads all ones
      return std::nullopt;
  }
  const Rgb666& entry = machine.dac[ports.read_index];
  const std::uint8_t components[3] = {entry.red, entry.green, entry.blue};
  value = components[ports.read_component];
  if (++ports.read_component < 3) return std::nullopt;
  const std::uint8_t index = ports.read_index;
  ports.read_component = 0;
  ++ports.read_index;
  return index;
}

}  // namespace pc
