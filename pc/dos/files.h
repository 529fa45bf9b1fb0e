// DOS services: files and standard output (the heap and the process's end: process.h).
//
// Host file errors map to DOS error numbers: file not found 2, path not found
// 3, too many open files 4, access denied (a directory too) 5, device not
// ready 152, other device faults 150 + the critical-error code.
//
// File names: the program names its files in code page 437 (a name typed at
// the prompt holds the keys' character codes: é is 82h), the host in UTF-8.
// The services translate between them as a DOS machine's folder on another
// system does: ASCII stays as it is, each code 80h-FFh is its character's
// UTF-8 (82h: C3h A9h), so `café.pcx` typed at the prompt opens the host's
// `café.pcx`. The program's own limits apply to its name, in its characters
// (the viewer opens the file named by a path's first 79); the trace shows the
// name as the program gave it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

using DosHandle = std::uint16_t;
inline constexpr DosHandle DOS_STANDARD_INPUT = 0;

inline constexpr std::uint16_t DOS_FILE_NOT_FOUND = 2;
inline constexpr std::uint16_t DOS_PATH_NOT_FOUND = 3;
inline constexpr std::uint16_t DOS_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint16_t DOS_ACCESS_DENIED = 5;
inline constexpr std::uint16_t DOS_INVALID_HANDLE = 6;
inline constexpr std::uint16_t DOS_DRIVE_NOT_READY = 152;
inline constexpr std::uint16_t DOS_GENERAL_FAILURE = 162;  // 150 + critical error 0Ch

// The DOS number for a host errno.
std::uint16_t dos_error_from_host(int host_errno);

// The host's name (UTF-8) of a name the program gives (CP437): bytes
// 00h-7Fh as they are, 80h-FFh as their characters.
std::string host_file_name(std::string_view dos_name);
// The name the program would give for a host name, when it has one: every
// character ASCII or one of CP437's 80h-FFh (nothing else can be typed at the
// prompt), the UTF-8 well formed. host_file_name gives the host name back.
std::optional<std::string> dos_file_name(std::string_view host_name);

// Function 3Dh: open an existing file for reading (`name` in CP437, opened
// as host_file_name gives it). Returns 0 and the handle, or the error.
std::uint16_t dos_open(const std::string& name, DosHandle& handle);
// Function 3Fh: one read request of `count` bytes; `delivered` gets what came.
std::uint16_t dos_read(DosHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& delivered);
// Function 3Eh: close.
std::uint16_t dos_close(DosHandle handle);

// Function 40h on handle 1: write to standard output (the console device:
// the characters also go to the screen by BIOS teletype).
void dos_write_standard_output(const std::string& text);

}  // namespace pc
