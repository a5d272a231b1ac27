// Font ROM images: a file of any size is loaded or refused by its size;
// one of the right size, made by repeating the input, is loaded and built
// into a machine.
#include "host/error.h"
#include "host/font_rom.h"
#include "machine/machine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file the loader opens by name, as the command does.
std::string as_file(int fd, const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        __builtin_trap();
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("font rom", 0);
    try {
        host::load_font_rom(as_file(fd, data, size));
    } catch (const host::InputError&) {
    }
    if (size == 0) {
        return 0;
    }
    pc98::FontRom whole(pc98::FONT_ROM_SIZE);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        whole[i] = data[i % size];
    }
    pc98::MachineConfig config;
    config.font_rom = host::load_font_rom(as_file(fd, whole.data(), whole.size()));
    const pc98::Machine machine(std::move(config));
    return 0;
}
