// The web build's one front end: the page's canvas and keys.
#pragma once

#include <memory>
#include <string>

#include "pc/host/front_end/front_end.h"

namespace pc {

std::unique_ptr<FrontEnd> make_browser_front_end(const std::string& program_name);

}  // namespace pc
