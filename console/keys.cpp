// Editing-key definitions through DOS (INT DCh) and DOS console input
// (INT 21h).
#include "console/keys.h"

#include "machine/pc98.h"

const std::uint8_t EDIT_KEY_DEFS[EDIT_KEY_COUNT][KEY_DEF_SIZE_EDIT] = {
    {0x12}, {0x03}, {0x16}, {0x07}, {0x05}, {0x13}, {0x04}, {0x18},
};

bool keys_redefined;

namespace {

KeyDefSave key_def_save;

// DOS reads and writes definitions through DS:DX, so they pass through a
// buffer at the start of the program's data segment.
constexpr std::uint16_t DOS_BUFFER_OFFSET = 0x0000;

// Keys 21 (ROLL UP) to 30 (HELP) have the short definitions.
constexpr std::int16_t KEY_HELP = 30;

int def_size(std::int16_t key) {
    return key >= KEY_FIRST_EDIT && key <= KEY_HELP ? KEY_DEF_SIZE_EDIT : KEY_DEF_SIZE_FUNCTION;
}

// INT DCh with CL = 0Ch reads a key's definition, CL = 0Dh sets it; AX is
// the key number.
void key_definition_call(std::uint8_t function, std::int16_t key) {
    pc98::Regs regs;
    regs.set_cl(function);
    regs.ax = static_cast<std::uint16_t>(key);
    regs.ds = pc98::data_segment();
    regs.dx = DOS_BUFFER_OFFSET;
    pc98::int86(0xDC, regs);
}

std::int16_t edit_key(int index) {
    return static_cast<std::int16_t>(KEY_FIRST_EDIT + index);
}

} // namespace

void keys_load() {
    key_def_save = KeyDefSave{};
    keys_redefined = false;
}

std::uint8_t* key_get_def(std::int16_t key, std::uint8_t* buffer) {
    key_definition_call(0x0C, key);
    pc98::read_bytes(pc98::data_segment(), DOS_BUFFER_OFFSET, buffer,
                     static_cast<std::size_t>(def_size(key)));
    return buffer;
}

void key_set_def(std::int16_t key, const std::uint8_t* definition) {
    pc98::write_bytes(pc98::data_segment(), DOS_BUFFER_OFFSET, definition,
                      static_cast<std::size_t>(def_size(key)));
    key_definition_call(0x0D, key);
}

void keys_redefine() {
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        key_get_def(edit_key(i), key_def_save.defs[i]);
    }
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        key_set_def(edit_key(i), EDIT_KEY_DEFS[i]);
    }
    keys_redefined = true;
}

void keys_restore() {
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        key_set_def(edit_key(i), key_def_save.defs[i]);
    }
    keys_redefined = false;
}

// INT 21h AH = 06h with DL = FFh: direct console input, AL = 0 when no key
// waits.
std::uint8_t key_read_now() {
    pc98::Regs regs;
    regs.set_ah(0x06);
    regs.set_dl(0xFF);
    pc98::int86(0x21, regs);
    return regs.al();
}

// INT 21h AH = 07h: console input without echo, waiting.
std::uint8_t key_read_wait() {
    pc98::Regs regs;
    regs.set_ah(0x07);
    pc98::int86(0x21, regs);
    return regs.al();
}
