// INT 18h: the keyboard and display BIOS. (Being built.)
#include "machine/machine.h"

namespace pc98 {

void Machine::int18(Regs&) {}

} // namespace pc98
