// The cut of a typed line before it is stamped: at most a given number of
// bytes, never through a two-byte character, ended at its first line feed.
#include "stamp/trim.h"

namespace {

// Bytes below 80h and the half-width katakana A0h-DFh stand alone; any
// other byte leads a two-byte character, whatever byte follows it.
bool is_one_byte(std::uint8_t b) {
    return b < 0x80 || (b >= 0xA0 && b <= 0xDF);
}

} // namespace

// The buffer holds at least max_bytes + 1 bytes; nothing past byte
// max_bytes is written. A negative count cuts the text to nothing rather
// than write in front of the buffer.
char* input_trim(char* text, std::int16_t max_bytes) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(text);
    const int limit = max_bytes < 0 ? 0 : max_bytes;
    for (int k = 0; k < limit; ++k) {
        if (bytes[k] == 0x0A) {
            bytes[k] = 0;
        }
    }
    int i = 0;
    while (i < limit) {
        if (bytes[i] == 0) {
            return text;
        }
        if (is_one_byte(bytes[i])) {
            i += 1;
            continue;
        }
        if (bytes[i + 1] == 0) {
            bytes[i] = 0; // a lead byte that lost its trail byte
            return text;
        }
        i += 2;
    }
    // Too long. A two-byte character that began at byte limit - 1 would
    // straddle the cut and goes with it.
    bytes[i > limit ? limit - 1 : limit] = 0;
    return text;
}
