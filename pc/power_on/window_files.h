// Where the window's files are found: from the running executable's own
// folder (the build tree keeps them beside the programs), else in the
// install's folder for them relative to it (../lib/vga-programs from bin/,
// as $ORIGIN is), never searched for anywhere else.
#pragma once

#include <string>

namespace pc {

// The path of `file` beside the executable or in the install's folder; ""
// and `why` when the executable's folder is unknown, or (naming both places)
// when the file is in neither.
std::string find_window_file(const std::string& file, std::string& why);

}  // namespace pc
