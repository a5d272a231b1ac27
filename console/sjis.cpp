// Shift-JIS byte classes, width maps, JIS conversions, text read back from
// text VRAM and byte-wise string edits.
#include "console/sjis.h"

#include "console/con.h"
#include "machine/pc98.h"

#include <cstring>

// 00h for control codes, ASCII below 40h, 7Fh and FDh-FFh; 08h for bytes
// that can only be second bytes; 0Ch for lead bytes (which can also be
// second bytes); 0Ah and 09h for the half-width katakana signs and letters.
const std::uint8_t SJIS_CLASS[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00,
    0x08, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
    0x08, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x00, 0x00, 0x00,
};

void sjis_width_map(const char* text, std::uint8_t* map) {
    int i = 0;
    while (text[i] != 0) {
        if (sjis_is_lead(static_cast<std::uint8_t>(text[i]))) {
            map[i] = 2;
            map[i + 1] = 1;
            if (text[i + 1] == 0) {
                break;
            }
            i += 2;
        } else {
            map[i] = 1;
            ++i;
        }
    }
}

// Each lead byte carries two JIS rows: lead bytes 81h-9Fh rows 21h-5Eh,
// E0h-EFh rows 5Fh-7Eh. Second bytes 40h-9Eh (7Fh left out) give the cells
// of the odd row, 9Fh-FCh those of the even row. Out-of-range bytes are
// used as they are, the arithmetic wrapping in bytes.
std::uint16_t sjis_to_jis(std::uint16_t code) {
    const int lead = code >> 8;
    const int second = code & 0xFF;
    int row = ((lead >= 0xE0 ? lead - 0x40 : lead) - 0x81) * 2 + 0x21;
    int cell;
    if (second >= 0x9F) {
        row += 1;
        cell = second - 0x7E;
    } else {
        cell = second - (second >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(((row & 0xFF) << 8) | (cell & 0xFF));
}

std::uint16_t jis_to_sjis(std::uint16_t code) {
    const int row = code >> 8;
    const int cell = code & 0xFF;
    const int lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
    int second;
    if (row & 1) {
        second = cell + (cell <= 0x5F ? 0x1F : 0x20);
    } else {
        second = cell + 0x7E;
    }
    return static_cast<std::uint16_t>(((lead & 0xFF) << 8) | (second & 0xFF));
}

namespace {

std::uint16_t text_cell(int offset) {
    return pc98::peekw(con_state.char_segment, static_cast<std::uint16_t>(offset));
}

bool is_right_half(std::uint16_t cell) {
    return (cell >> 8) != 0 && (cell & 0x80) != 0;
}

} // namespace

// A cell with a non-zero high byte is the left half of a two-cell
// character: its low byte is the JIS row - 20h and the next cell's high
// byte the JIS cell. The right half has bit 7 of its low byte set.
char* vram_read_text(std::int16_t x, std::int16_t y, std::int16_t count, char* out) {
    const int start = (y - 1) * TEXT_ROW_BYTES + (x - 1) * 2;
    const int end = start + count * 2;
    int pos = start;
    char* p = out;
    if (pos < end && is_right_half(text_cell(pos))) {
        *p++ = ' ';
        pos += 2;
    }
    while (pos < end) {
        const std::uint16_t cell = text_cell(pos);
        if ((cell >> 8) == 0) {
            *p++ = static_cast<char>(cell & 0xFF);
            pos += 2;
            continue;
        }
        pos += 2;
        if (pos >= end) {
            // The right half lies outside the range.
            *p++ = ' ';
            break;
        }
        const int row = ((cell & 0xFF) + 0x20) & 0xFF;
        const int jis_cell = (text_cell(pos) >> 8) & 0x7F;
        const std::uint16_t sjis = jis_to_sjis(static_cast<std::uint16_t>((row << 8) | jis_cell));
        *p++ = static_cast<char>(sjis >> 8);
        *p++ = static_cast<char>(sjis & 0xFF);
        pos += 2;
    }
    *p = 0;
    return out;
}

char* str_insert_byte(char* text, char b, std::int16_t pos, std::int16_t limit) {
    const std::size_t len = std::strlen(text);
    const std::size_t at = static_cast<std::uint16_t>(pos);
    if (at >= len) {
        return text;
    }
    std::memmove(text + at + 1, text + at, len - at + 1);
    text[at] = b;
    if (len == static_cast<std::size_t>(limit)) {
        text[limit] = 0;
    }
    return text;
}

char* str_insert_text(char* dest, const char* src) {
    const std::size_t n = std::strlen(src);
    std::memmove(dest + n, dest, std::strlen(dest) + 1);
    std::memcpy(dest, src, n);
    return dest;
}

char* str_delete_byte(char* text, std::int16_t pos) {
    const std::size_t len = std::strlen(text);
    const std::size_t at = static_cast<std::uint16_t>(pos);
    if (at < len) {
        std::memmove(text + at, text + at + 1, len - at);
    }
    return text;
}
