#include "pc/machine.h"

namespace pc {

Machine TheMachine;

}  // namespace pc
