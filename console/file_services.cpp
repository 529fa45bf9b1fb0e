// Files of the run-time library. A failed operation leaves its DOS error
// number pending; check_io, which follows every text and file operation,
// turns a pending error into a run-time error stop.
#include "console/file_services.h"

#include "console/console.h"
#include "pc/dos/files.h"
#include "pc/dos/process.h"
#include "pc/machine/the_machine.h"

namespace {

constexpr std::uint16_t ERROR_FILE_NOT_OPEN = 103;
constexpr std::uint8_t ERROR_HEAP_OVERFLOW = 203;

// The pending input/output error and the operation that left it: the
// console's (pc::ConsoleState).
void leave_error(std::uint16_t error, const char* location) {
  pc::ConsoleState& console = pc::machine().console;
  if (error == 0 || console.io_result != 0) return;
  console.io_result = error;
  console.io_location = location;
}

}  // namespace

void assign_file(FileVariable& file, const std::string& name) {
  file.name = name;
  file.handle = pc::DOS_STANDARD_INPUT;
  file.open = false;
}

void open_file(FileVariable& file) {
  if (file.name.empty()) {
    file.handle = pc::DOS_STANDARD_INPUT;  // standard input: already open
    file.open = true;
    return;
  }
  pc::DosHandle handle = 0;
  const std::uint16_t error = pc::dos_open(file.name, handle);
  leave_error(error, "file open");
  file.open = error == 0;
  file.handle = handle;
}

std::uint16_t read_file(FileVariable& file, std::uint8_t* buffer, std::uint16_t count) {
  if (!file.open) {
    leave_error(ERROR_FILE_NOT_OPEN, "file read");
    return 0;
  }
  std::uint16_t delivered = 0;
  // The console device echoes what it reads at the cursor, and moves it.
  leave_error(pc::dos_read(file.handle, buffer, count, delivered), "file read");
  // A read that waited (a FIFO, a terminal) may have been ended by Ctrl-Break.
  stop_on_break();
  return delivered;
}

void close_file(FileVariable& file) {
  if (!file.open) {
    leave_error(ERROR_FILE_NOT_OPEN, "file close");
    return;
  }
  file.open = false;
  if (file.name.empty()) return;  // standard input stays open
  leave_error(pc::dos_close(file.handle), "file close");
}

void* allocate_block(std::uint32_t bytes) {
  void* block = pc::dos_allocate(bytes);
  if (block == nullptr) error_stop(ERROR_HEAP_OVERFLOW, "memory allocation");
  return block;
}

namespace {

[[noreturn, gnu::noinline]] void stop_on_pending_error() {
  pc::ConsoleState& console = pc::machine().console;
  const auto number = static_cast<std::uint8_t>(console.io_result);
  console.io_result = 0;
  error_stop(number, console.io_location);
}

}  // namespace

void check_io() {
  if (pc::machine().console.io_result != 0) [[unlikely]]
    stop_on_pending_error();
}
