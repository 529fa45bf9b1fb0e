// A text quoted as the trace writes it (pc/host/records/trace.h) and the
// run's messages name a value or a path: in double quotes, backslash and
// double quote escaped with a backslash, every byte outside 20h-7Eh as \xHH.
#pragma once

#include <string>
#include <string_view>

namespace pc {

std::string trace_quote(std::string_view text);

}  // namespace pc
