// INT 21h and INT DCh. (Being built.)
#include "machine/machine.h"

namespace pc98 {

void Machine::int21(Regs&) {}
void Machine::intdc(Regs&) {}

} // namespace pc98
