// Stand-ins for the operations whose modules are not built yet. Each gives
// its neutral result so that the run goes through its whole order; each
// module's own code replaces its section here.
#include "driver/palette.h"
#include "panel/dialog.h"
#include "panel/panel.h"

// ---- panel/ ----
void panel_load() {}
void panel_save() {}
void panel_restore() {}
std::int16_t dialog_text_color(DialogOptions*) {
    return DIALOG_CHOSEN;
}
std::int16_t dialog_size_decoration(DialogOptions*, std::int16_t) {
    return DIALOG_CHOSEN;
}
std::int16_t dialog_shadow_color(DialogOptions*) {
    return DIALOG_CHOSEN;
}

// ---- driver/ palette ----
void palette_find_block(PaletteState* state) {
    state->found = 0;
}
void palette_dim(PaletteState*) {}
void palette_restore(PaletteState*) {}
