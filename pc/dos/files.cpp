// DOS services over the host's files.
//
// Handles 0-4 are the standard devices; files opened by the program get
// handles from 5 on. Reads of handle 0 come from the host's standard input
// when it is redirected, else from the keyboard as the console device gives
// them: one line, echoed, ending in carriage return and line feed.
#include "pc/dos/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/host/keys/key_feeder.h"
#include "pc/host/records/trace.h"
#include "pc/host/run/settings.h"
#include "pc/host/services/clock.h"
#include "pc/host/services/services.h"
#include "pc/machine/the_machine.h"
#include "pc/screen/cp437.h"
#include "pc/screen/utf8.h"

namespace pc {
namespace {

constexpr DosHandle FIRST_FILE_HANDLE = 5;
// A DOS machine of this kind has room for 20 handles a process.
constexpr std::size_t MAX_HANDLES = 20;

std::map<DosHandle, int>& open_files() {
  return machine().dos.open_files;
}

bool parent_directory_exists(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : name.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string number_event(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
  char event[64];
  std::snprintf(event, sizeof event, format, a, b, c);
  return event;
}

// The console device's read: keys typed until Enter, echoed by teletype.
std::uint16_t read_console_line(std::uint8_t* buffer, std::uint16_t count) {
  std::string line;
  for (;;) {
    const auto key = bios_read_key();
    if (!key) break;  // Ctrl-Break ends the line; the console stops the program
    const std::uint8_t character = key_character(*key);
    if (character == '\r') break;
    if (character == '\b') {
      if (!line.empty()) {
        line.pop_back();
        bios_teletype('\b');
        bios_teletype(' ');
        bios_teletype('\b');
      }
      continue;
    }
    if (character == 0 || line.size() >= 126) continue;
    line += static_cast<char>(character);
    bios_teletype(character);
  }
  bios_teletype('\r');
  bios_teletype('\n');
  line += "\r\n";
  const std::size_t n = std::min<std::size_t>(line.size(), count);
  // The line's bytes, as the console device delivers them: no C string.
  std::memcpy(buffer, line.data(), n);  // NOLINT(bugprone-not-null-terminated-result)
  return static_cast<std::uint16_t>(n);
}

// Waits in the front end's event wait until `fd` can be read without
// blocking (or is at its end), while keys, Ctrl-Break and the script's
// time-held keys arrive as at a key wait. False when Ctrl-Break came first.
bool wait_readable(int fd) {
  Machine& m = machine();
  for (;;) {
    service_turn();
    clock_refresh();
    key_feeder_release();
    if (m.break_pending) return false;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 0) return true;  // readable, at its end, or an error the read will say
    clock_wait_for_input(fd);
  }
}

// One request. A regular file (or a disk) gives as much as it holds up to the
// count at once. Anything else can keep the reader waiting (a FIFO whose
// writer has not written, a terminal, a device), so each of its reads waits
// first in the event wait: a pipe or FIFO gives what comes until the count or
// its end, a terminal or other device what one read gives (a line). A
// Ctrl-Break while it waits ends the request with what came so far.
std::uint16_t read_host(int fd, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& delivered) {
  struct stat info {};
  const bool plain = ::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
  const bool fills = plain || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  std::size_t total = 0;
  while (total < count) {
    if (!plain && !wait_readable(fd)) break;
    const ssize_t got = ::read(fd, buffer + total, count - total);
    if (got < 0) {
      if (errno == EINTR || (!plain && errno == EAGAIN)) continue;
      delivered = static_cast<std::uint16_t>(total);
      return dos_error_from_host(errno);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (!fills) break;
  }
  delivered = static_cast<std::uint16_t>(total);
  return 0;
}

}  // namespace

std::uint16_t dos_error_from_host(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return DOS_ACCESS_DENIED;
    case EBADF:
      return DOS_INVALID_HANDLE;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EAGAIN:
      return DOS_DRIVE_NOT_READY;
    case EIO:
      return 150 + 0x0B;  // critical error 0Bh: read fault
    default:
      return DOS_GENERAL_FAILURE;
  }
}

std::string host_file_name(std::string_view dos_name) {
  std::string host;
  host.reserve(dos_name.size());
  for (const char character : dos_name) {
    const auto code = static_cast<std::uint8_t>(character);
    if (code < 0x80) {
      host += character;
    } else {
      host += cp437_to_utf8(code);
    }
  }
  return host;
}

std::optional<std::string> dos_file_name(std::string_view host_name) {
  std::string dos;
  for (std::size_t at = 0; at < host_name.size();) {
    const Utf8Decoded decoded = utf8_decode(host_name, at);
    if (decoded.status != Utf8Status::character) return std::nullopt;
    if (decoded.character < 0x80) {
      dos += static_cast<char>(decoded.character);
    } else if (const auto code = unicode_to_cp437(decoded.character); code && *code >= 0x80) {
      dos += static_cast<char>(*code);
    } else {
      return std::nullopt;  // a glyph of the control codes' range, or none of CP437's
    }
    at += decoded.length;
  }
  return dos;
}

std::uint16_t dos_open(const std::string& name, DosHandle& handle) {
  std::uint16_t error = 0;
  handle = 0;
  if (open_files().size() + FIRST_FILE_HANDLE >= MAX_HANDLES) {
    error = DOS_TOO_MANY_OPEN_FILES;
  } else {
    const std::string host_name = host_file_name(name);
    const int fd = ::open(host_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd < 0) {
      error = dos_error_from_host(errno);
      if (error == DOS_FILE_NOT_FOUND && !parent_directory_exists(host_name)) error = DOS_PATH_NOT_FOUND;
    } else if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      error = DOS_ACCESS_DENIED;  // DOS opens no directory as a file
      ::close(fd);
    } else {
      // The descriptor stays non-blocking: the open of a FIFO must not wait
      // for a writer, nor a read for data (read_host waits in the event wait).
      DosHandle next = FIRST_FILE_HANDLE;
      while (open_files().count(next) != 0) ++next;
      open_files()[next] = fd;
      handle = next;
    }
  }
  if (tracing()) trace_event("file-open " + trace_quote(name) + " " + std::to_string(error));
  return error;
}

std::uint16_t dos_read(DosHandle handle, std::uint8_t* buffer, std::uint16_t count,
                       std::uint16_t& delivered) {
  delivered = 0;
  std::uint16_t error = 0;
  if (handle == DOS_STANDARD_INPUT) {
    if (::isatty(STDIN_FILENO) != 0) {
      delivered = read_console_line(buffer, count);
    } else {
      error = read_host(STDIN_FILENO, buffer, count, delivered);
    }
  } else if (auto file = open_files().find(handle); file != open_files().end()) {
    error = read_host(file->second, buffer, count, delivered);
  } else {
    error = DOS_INVALID_HANDLE;
  }
  if (tracing()) trace_event(number_event("file-read %u %u %u", count, delivered, error));
  return error;
}

std::uint16_t dos_close(DosHandle handle) {
  std::uint16_t error = 0;
  if (auto file = open_files().find(handle); file != open_files().end()) {
    if (::close(file->second) != 0) error = dos_error_from_host(errno);
    open_files().erase(file);
  } else if (handle >= FIRST_FILE_HANDLE) {
    error = DOS_INVALID_HANDLE;
  }
  if (tracing()) trace_event(number_event("file-close %u", error));
  return error;
}

void dos_write_standard_output(const std::string& text) {
  if (tracing()) trace_event("stdout " + trace_quote(text));
  machine().standard_output += text;
  for (const char c : text) bios_teletype(static_cast<std::uint8_t>(c));
}

}  // namespace pc
