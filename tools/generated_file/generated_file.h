// A file the build makes, written whole or not at all.
//
// The text goes into PATH.partial, which is then renamed to PATH: a tool that
// fails or is stopped midway never leaves a cut-short PATH that the build
// would take as up to date.
#pragma once

#include <string>

namespace generated_file {

// Writes `text` as the file `path`; false, with `error` naming the file and
// why, when it cannot.
bool write_generated_file(const std::string& path, const std::string& text, std::string& error);

}  // namespace generated_file
