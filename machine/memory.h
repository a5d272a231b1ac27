// The 1 MB real-mode address space as one flat array. Every segment:offset
// the program computes, wrapped or not, lands inside it. The array lives on
// the heap, so a Machine is small enough for any stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pc98 {

inline constexpr std::size_t MEMORY_SIZE = 0x100000;

// Where the PC-9801 keeps what the program touches.
inline constexpr std::uint16_t TEXT_CHAR_SEGMENT = 0xA000;
inline constexpr std::uint16_t TEXT_ATTR_SEGMENT = 0xA200;
inline constexpr std::uint16_t PLANE_SEGMENT[4] = {0xA800, 0xB000, 0xB800, 0xE000};
inline constexpr std::size_t PLANE_BYTES = 32000; // 400 rows of 80 bytes

class Memory {
public:
    // Empty until the first reset: the machine's power-on gives it its
    // pages, once.
    Memory() = default;

    // All zeros. A fresh zeroed allocation rather than a fill: the system
    // hands over zero pages as they are first touched, and a run touches
    // few of the 256 (the vectors, the BIOS and DOS areas, the program, the
    // text and graphics VRAM), so it pays for no others.
    void reset();

    std::uint8_t read(std::uint32_t address) const { return bytes_[address & 0xFFFFF]; }
    void write(std::uint32_t address, std::uint8_t value) { bytes_[address & 0xFFFFF] = value; }
    std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset) const;
    void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

    // Strings of bytes at segment:offset, the offset wrapping at 64 KB.
    void read_block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* out,
                    std::size_t count) const;
    void write_block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* in,
                     std::size_t count);

    // The whole array, for the screen, the dumps and tests.
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t* data() { return bytes_.get(); }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
};

} // namespace pc98
