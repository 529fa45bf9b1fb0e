// The decoders draw_picture can take on this machine, for the tests to draw
// with each in turn: the portable one, and the wide one where the processor
// has it (elsewhere its cases are the portable one's only).
#pragma once

#include <vector>

#include "viewer/row_decoders.h"

namespace decoder_choice {

inline std::vector<bool> wide_or_not() {
  if (wide_decoding_available()) return {false, true};
  return {false};
}

inline const char* name(bool wide) {
  return wide ? "wide decoder" : "portable decoder";
}

// draw_picture takes the wide decoder or not while this lives.
class Use {
 public:
  explicit Use(bool wide) : before_(use_wide_decoding(wide)) {}
  ~Use() { use_wide_decoding(before_); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  bool before_;
};

}  // namespace decoder_choice
