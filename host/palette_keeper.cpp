#include "host/palette_keeper.h"

namespace host {
namespace {

constexpr char SIGNATURE[] = "vorex grb"; // with its terminating zero: 10 bytes
constexpr std::uint16_t DATA_OFFSET = 16;

} // namespace

void install_palette_keeper(pc98::Machine& machine, const Picture& picture) {
    pc98::Memory& memory = machine.memory();
    for (std::uint16_t i = 0; i < sizeof SIGNATURE; ++i) {
        memory.write(pc98::linear(PALETTE_KEEPER_SEGMENT, i),
                     static_cast<std::uint8_t>(SIGNATURE[i]));
    }
    for (std::uint16_t i = 0; i < 16; ++i) {
        const pc98::Grb4& entry = picture.palette[i];
        const std::uint16_t offset = DATA_OFFSET + i * 3;
        memory.write(pc98::linear(PALETTE_KEEPER_SEGMENT, offset), entry.green);
        memory.write(pc98::linear(PALETTE_KEEPER_SEGMENT, offset + 1), entry.red);
        memory.write(pc98::linear(PALETTE_KEEPER_SEGMENT, offset + 2), entry.blue);
    }
}

} // namespace host
