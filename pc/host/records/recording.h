// The recording (PC_RECORD=FILE.gif): an animated GIF of the screen as the
// window draws it, in every front end, headless too.
//
// Frames are the shared rasteriser's pictures (raster.h) with the colours of
// the DAC at that moment, with everything that blinks shown, as in the dump's
// screen.png, scaled to 4:3 as the window scales them (scaling.h: 720x540 for
// a first screen in a text mode, 640x480 in mode 13h; every frame that size).
// A frame whose smoothed remainder would have more colours than a GIF frame
// holds (256) takes the nearest dots for the remainder instead. A frame
// comes when the screen changes, at most 30 a second, timed by the machine's
// clock (frame_timing.h), so a run on the virtual clock records the
// program's own pace. The last frame is held for at least a second, for
// players that loop.
//
// The machine looks at the screen where its clock moves: in the console's
// turns (service_turn) on the real clock, and before every pause and wait
// for a key, when what the screen shows stays so for a while.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/records/frame_timing.h"
#include "pc/screen/gif_file.h"
#include "pc/screen/raster.h"

namespace pc {

// A frame's picture as the rasteriser draws it, compared as a whole.
struct RecordedPicture {
  RgbImage image;
  friend bool operator==(const RecordedPicture& a, const RecordedPicture& b) {
    return a.image.width == b.image.width && a.image.height == b.image.height &&
           a.image.pixels == b.image.pixels;
  }
};

// The recording's state.
struct Recording {
  static constexpr std::uint64_t SHORTEST_FRAME_US = 33'334;  // at most 30 frames a second

  bool on = false;   // set while a recording runs (one test on the console's hot path)
  std::string path;  // empty: no recording was asked for
  std::unique_ptr<GifAnimationFile> file;
  FrameTiming<RecordedPicture> frames{SHORTEST_FRAME_US};
  DelayCarry delays;
  std::uint64_t next_look_us = 0;
  std::string failure;  // why the file could not be written in full
};

// The run's one recording (reset_machine_for_test() sets it back).
extern Recording TheRecording;
inline Recording& recording() {
  return TheRecording;
}

// Creates the file for the screen of the mode set now; false with the
// reason (`cannot create "PATH": REASON`).
bool recording_start(const std::string& path, std::string& error);

void record_screen(bool holds);
// In a turn of the console (take_turn): looks at the screen when it is due.
inline void recording_turn(const Recording& recording) {
  if (recording.on) record_screen(false);
}
// Before a pause or a wait for a key: the screen as it is now stays so.
void recording_hold();

// Ends the recording at the machine's clock; false when it could not be
// written in full, with the line to show (`PC_RECORD: could not write PATH:
// REASON`). True when nothing was recorded.
bool recording_finish(std::string& error);

}  // namespace pc
