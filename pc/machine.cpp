#include "pc/machine.h"

namespace pc {

Machine& machine() {
  static Machine the_machine;
  return the_machine;
}

}  // namespace pc
