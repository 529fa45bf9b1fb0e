// The picture viewer: its one sequence and the state it keeps for the whole run.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint16_t PICTURE_BUFFER_BYTES = 65500;

extern std::string PicturePath;      // the typed path, at most 255 characters
extern std::uint8_t* PictureBuffer;  // 65,500 bytes from the heap

// The whole program: the console started, the introduction, the logo, the
// prompt, the picture until a key.
[[noreturn]] void run_viewer();
void hide_cursor();
void restore_cursor();
