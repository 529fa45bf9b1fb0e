#include "pc/machine/machine.h"

namespace pc {

Machine TheMachine;

}  // namespace pc
