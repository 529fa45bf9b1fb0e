// Placeholder until the window front end is built: it never starts.
#include "pc/front_end.h"

namespace pc {
std::unique_ptr<FrontEnd> make_window_front_end(const Settings&, const std::string&, std::string& why) {
  why = "the window front end is not built yet";
  return nullptr;
}
}  // namespace pc
