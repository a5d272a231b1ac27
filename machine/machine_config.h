// What a PC-9801 is built with: its character-generator ROM, whether the
// bus-mouse interface is fitted, and whether the program's idle wait turns
// pass at once. A host chooses these when it builds a machine.
#pragma once

#include "machine/font_rom_layout.h"

namespace pc98 {

struct MachineConfig {
    FontRomImage font_rom;     // FONT_ROM_SIZE bytes, or empty for a blank ROM
    bool mouse_present = true; // the bus-mouse interface is fitted
    // Let the turns of a wait loop that end before the next event pass at
    // once (see idle_watch.h). Every output is the same either way; a host
    // or a test turns it off to show that.
    bool idle_skipping = true;
};

} // namespace pc98
