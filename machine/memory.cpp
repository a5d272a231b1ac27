#include "machine/memory.h"

#include "machine/pc98_calls.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc98 {

void Memory::reset() {
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(MEMORY_SIZE, 1)));
    if (!bytes_) {
        throw std::bad_alloc();
    }
}

std::uint16_t Memory::read_word(std::uint16_t segment, std::uint16_t offset) const {
    const std::uint8_t low = read(linear(segment, offset));
    const std::uint8_t high = read(linear(segment, static_cast<std::uint16_t>(offset + 1)));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void Memory::write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write(linear(segment, offset), static_cast<std::uint8_t>(value));
    write(linear(segment, static_cast<std::uint16_t>(offset + 1)),
          static_cast<std::uint8_t>(value >> 8));
}

// A block is copied in runs that neither cross the 64 KB end of the segment
// nor the 1 MB end of the address space; each run is one memcpy.
void Memory::read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                        std::size_t count) const {
    while (count > 0) {
        const std::uint32_t start = linear(segment, offset);
        const std::size_t run =
            std::min({count, std::size_t{0x10000} - offset, MEMORY_SIZE - std::size_t{start}});
        std::memcpy(out, bytes_.get() + start, run);
        out += run;
        count -= run;
        offset = static_cast<std::uint16_t>(offset + run);
    }
}

void Memory::write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* in,
                         std::size_t count) {
    while (count > 0) {
        const std::uint32_t start = linear(segment, offset);
        const std::size_t run =
            std::min({count, std::size_t{0x10000} - offset, MEMORY_SIZE - std::size_t{start}});
        std::memcpy(bytes_.get() + start, in, run);
        in += run;
        count -= run;
        offset = static_cast<std::uint16_t>(offset + run);
    }
}

} // namespace pc98
