// Placeholder until the terminal front end is built: it never starts.
#include "pc/front_end.h"

namespace pc {
std::unique_ptr<FrontEnd> make_terminal_front_end(const Settings&, std::string& why) {
  why = "the terminal front end is not built yet";
  return nullptr;
}
}  // namespace pc
