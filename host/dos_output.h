// What the program writes to DOS standard output and standard error, as the
// host's standard output shows it: UTF-8, each handle decoded on its own so
// that a character split over two writes survives. Every byte reaches it,
// the DOS console's escape sequences (such as ESC [>1l) included.
#pragma once

#include "host/encoding.h"

#include <array>
#include <ostream>
#include <string_view>

namespace host {

class DosOutput {
public:
    explicit DosOutput(std::ostream& out) : out_(out) {}

    // The raw bytes of one DOS write to `handle` (1 or 2).
    void write(int handle, std::string_view bytes);
    // Whatever is still held back, at the end of the run.
    void finish();

private:
    std::ostream& out_;
    std::array<ShiftJisDecoder, 2> decoders_;
};

} // namespace host
