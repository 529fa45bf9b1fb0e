#include "pc/dos/process.h"

#include <cstdlib>

#include "pc/host/run/settings.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"

namespace pc {

void* dos_allocate(std::uint32_t bytes) {
  std::uint32_t& heap_used = machine().dos.heap_used;
  const std::uint64_t wanted = std::uint64_t{heap_used} + bytes;
  if (wanted > settings().heap_bytes) return nullptr;
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block != nullptr) heap_used = static_cast<std::uint32_t>(wanted);
  return block;
}

void dos_exit(std::uint8_t code) {
  power_off(code);
}

}  // namespace pc
