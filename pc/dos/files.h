// DOS services: files and standard output (the heap and the process's end: process.h).
//
// Host file errors map to DOS error numbers: file not found 2, path not found
// 3, too many open files 4, access denied (a directory too) 5, device not
// ready 152, other device faults 150 + the critical-error code.
#pragma once

#include <cstdint>
#include <string>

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

// Function 3Dh: open an existing file for reading. Returns 0 and the handle, or the error.
std::uint16_t dos_open(const std::string& name, DosHandle& handle);
// Function 3Fh: one read request of `count` bytes; `delivered` gets what came.
std::uint16_t dos_read(DosHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& delivered);
// Function 3Eh: close.
std::uint16_t dos_close(DosHandle handle);

// Function 40h on handle 1: write to standard output (the console device:
// the characters also go to the screen by BIOS teletype).
void dos_write_standard_output(const std::string& text);

}  // namespace pc
