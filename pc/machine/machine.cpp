#include "pc/machine/the_machine.h"

namespace pc {

Machine TheMachine;

}  // namespace pc
