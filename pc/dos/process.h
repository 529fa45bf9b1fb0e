// DOS services: the program's memory and the end of its process.
#pragma once

#include <cstdint>

namespace pc {

// The program's heap: a zero-filled block, or nullptr when the heap
// (PC_HEAP_BYTES in all) cannot supply it.
void* dos_allocate(std::uint32_t bytes);

// Function 4Ch: end the process with an exit code (see power_off in
// host/services/services.h for what the machine does on the way out).
[[noreturn]] void dos_exit(std::uint8_t code);

}  // namespace pc
