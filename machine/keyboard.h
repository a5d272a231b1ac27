// The keyboard and the keyboard BIOS's work area. (Being built.)
#pragma once

#include "machine/memory.h"

namespace pc98 {

class Keyboard {
public:
    explicit Keyboard(Memory& memory) : memory_(memory) {}
    void reset() {}

private:
    Memory& memory_;
};

} // namespace pc98
