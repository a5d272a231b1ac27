#include "host/dumps.h"

#include <cstring>

namespace host {
namespace {

constexpr std::size_t TEXT_CELLS = 80 * 25;

// `count` bytes from offset 0 of `segment` into `out` from `at`.
void copy(Bytes& out, std::size_t at, const pc98::Machine& machine, std::uint16_t segment,
          std::size_t count) {
    std::memcpy(out.data() + at, machine.memory().data() + pc98::linear(segment, 0), count);
}

} // namespace

Bytes dump_planes(const pc98::Machine& machine) {
    Bytes out(4 * pc98::PLANE_BYTES);
    for (std::size_t plane = 0; plane < 4; ++plane) {
        copy(out, plane * pc98::PLANE_BYTES, machine, pc98::PLANE_SEGMENT[plane],
             pc98::PLANE_BYTES);
    }
    return out;
}

Bytes dump_text(const pc98::Machine& machine) {
    Bytes out(TEXT_CELLS * 4);
    copy(out, 0, machine, pc98::TEXT_CHAR_SEGMENT, TEXT_CELLS * 2);
    copy(out, TEXT_CELLS * 2, machine, pc98::TEXT_ATTR_SEGMENT, TEXT_CELLS * 2);
    return out;
}

Bytes dump_palette(const pc98::Machine& machine) {
    Bytes out;
    for (const pc98::Grb4& entry : machine.palette().state().entries) {
        out.push_back(entry.green);
        out.push_back(entry.red);
        out.push_back(entry.blue);
    }
    return out;
}

} // namespace host
