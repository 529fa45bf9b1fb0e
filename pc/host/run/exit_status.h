// The exit statuses of a run stopped by the machine or the host, not by the
// program (which ends with the code it gives DOS).
#pragma once

namespace pc {

inline constexpr int EXIT_BAD_SETTING = 64;
inline constexpr int EXIT_NO_DISPLAY = 69;
inline constexpr int EXIT_LOST_OUTPUT = 74;  // EX_IOERR: a dump, trace or recording not written in full
inline constexpr int EXIT_NO_MORE_KEYS = 124;
// The status of a run whose window was closed: Ctrl-Break's.
inline constexpr int EXIT_WINDOW_CLOSED = 255;
// The status of a run whose terminal hung up: as a shell gives it for SIGHUP.
inline constexpr int EXIT_HANG_UP = 128 + 1;

}  // namespace pc
