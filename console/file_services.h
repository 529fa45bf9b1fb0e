// File services of the run-time library over DOS. Each leaves its DOS error
// number pending for check_io (console.h) instead of reporting it.
#pragma once

#include <cstdint>
#include <string>

struct FileVariable {
  std::string name;  // bound name; empty stands for standard input
  std::uint16_t handle = 0;
  bool open = false;
};

void assign_file(FileVariable& file, const std::string& name);
void open_file(FileVariable& file);
// One read request; gives the number of bytes delivered.
std::uint16_t read_file(FileVariable& file, std::uint8_t* buffer, std::uint16_t count);
void close_file(FileVariable& file);

// A heap block of `bytes`; stops with error 203 when the heap cannot supply it.
void* allocate_block(std::uint32_t bytes);
