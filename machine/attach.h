// Attaches a Machine to the pc98 door: while an Attach lives, the program's
// calls reach that machine. One machine is attached at a time.
#pragma once

#include "machine/machine.h"
#include "machine/pc98.h"

namespace pc98 {

class Attach {
public:
    explicit Attach(Machine& machine);
    ~Attach();
    Attach(const Attach&) = delete;
    Attach& operator=(const Attach&) = delete;

private:
    Machine* previous_;
};

} // namespace pc98
