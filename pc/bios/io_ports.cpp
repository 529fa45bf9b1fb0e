#include "pc/bios/io_ports.h"

#include <cstdio>

#include "pc/host/records/trace.h"
#include "pc/machine/the_machine.h"
#include "pc/vga/dac.h"

namespace pc {
namespace {

void trace_register(const char* what, std::uint8_t index) {
  if (!tracing()) return;
  const Rgb666& colour = machine().dac[index];
  char event[40];
  std::snprintf(event, sizeof event, "%s %u %u %u %u", what, index, colour.red, colour.green, colour.blue);
  trace_event(event);
}

}  // namespace

void port_out(std::uint16_t port, std::uint8_t value) {
  if (const auto completed = dac_port_out(machine(), port, value)) trace_register("dac-write", *completed);
}

std::uint8_t port_in(std::uint16_t port) {
  std::uint8_t value = 0;
  if (const auto completed = dac_port_in(machine(), port, value)) trace_register("dac-read", *completed);
  return value;
}

}  // namespace pc
