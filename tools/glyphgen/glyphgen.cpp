// glyphgen: writes the program's built-in 8 x 16 glyph tables (stamp/glyphs.cpp)
// from an 8 x 16 JIS X 0201 bitmap font, Debian's xfonts-shinonome
// shnm8x16r.pcf.gz.
//
//   glyphgen FONT OUTPUT
//
// The program's glyphs keep pixel column 0 clear (the stamp renderer relies
// on that blank column to the left of every character) and stand their
// capitals in rows 3-13 with row 13 as the base line, where the font draws
// its capitals in rows 1-13 and uses all eight columns. So each font glyph
// is fitted: columns are moved right by one, or two neighbouring columns are
// merged when the glyph is eight pixels wide; rows are fitted into the
// program's rows by merging the neighbouring rows that differ least. Codes
// 00h-20h are built from a 5 x 7 letter set and four arrows, and a few
// glyphs are given outright where the program's look needs them exactly.
//
// Before it writes anything the tool checks the tables against the rules
// the renderer and the picture rely on; a broken rule is reported and the
// output file is left as it was.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 16;
constexpr int ASCII_COUNT = 127; // 00h-7Eh
constexpr int KANA_FIRST = 0xA0;
constexpr int KANA_COUNT = 64; // A0h-DFh
constexpr int BASE_LINE = 13;
constexpr int FONT_ASCENT = 14; // rows 0-13 above the base line, 14-15 below

using Glyph = std::array<std::uint8_t, ROWS>;

// ---- The font -------------------------------------------------------------

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Font() {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

bool open_font(Font& font, const char* path, std::string& error) {
    if (FT_Init_FreeType(&font.library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(font.library, path, 0, &font.face) != 0) {
        error = std::string(path) + ": not a font FreeType can read";
        return false;
    }
    FT_Face face = font.face;
    if (face->num_fixed_sizes != 1 || face->available_sizes[0].width != 8 ||
        face->available_sizes[0].height != ROWS || face->num_charmaps < 1) {
        error = std::string(path) + ": not a single-size 8 x 16 bitmap font";
        return false;
    }
    // A JIS X 0201 font carries its own codes in its one charmap.
    if (FT_Set_Charmap(face, face->charmaps[0]) != 0 || FT_Select_Size(face, 0) != 0 ||
        face->size->metrics.ascender / 64 != FONT_ASCENT) {
        error = std::string(path) + ": not the 14 + 2 row layout of an 8 x 16 JIS X 0201 font";
        return false;
    }
    return true;
}

// The glyph of `code` in its 8 x 16 cell, bit 7 the leftmost pixel; a code
// the font lacks is blank.
Glyph font_glyph(const Font& font, unsigned code) {
    Glyph glyph{};
    const FT_UInt index = FT_Get_Char_Index(font.face, code);
    if (index == 0 || FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return glyph;
    }
    const FT_GlyphSlot slot = font.face->glyph;
    for (unsigned r = 0; r < slot->bitmap.rows; ++r) {
        const int row = FONT_ASCENT - slot->bitmap_top + static_cast<int>(r);
        if (row >= 0 && row < ROWS && slot->bitmap_left >= 0) {
            const std::uint8_t* line = slot->bitmap.buffer + r * slot->bitmap.pitch;
            glyph[row] = static_cast<std::uint8_t>(line[0] >> slot->bitmap_left);
        }
    }
    return glyph;
}

// ---- Fitting a font glyph -------------------------------------------------

std::uint8_t column_union(const Glyph& glyph) {
    std::uint8_t all = 0;
    for (std::uint8_t row : glyph) {
        all = static_cast<std::uint8_t>(all | row);
    }
    return all;
}

int pixel(std::uint8_t row, int column) {
    return (row >> (7 - column)) & 1;
}

// Pixel column 0 must stay clear. A glyph that uses it moves right by one;
// one that uses all eight columns has the two neighbouring columns that
// differ in the fewest rows merged into one (the nearest the middle on a
// tie), and the columns left of them move right.
void fit_columns(Glyph& glyph) {
    const std::uint8_t used = column_union(glyph);
    if ((used & 0x80) == 0) {
        return;
    }
    if ((used & 0x01) == 0) {
        for (std::uint8_t& row : glyph) {
            row = static_cast<std::uint8_t>(row >> 1);
        }
        return;
    }
    int best = 0;
    int best_cost = ROWS + 1;
    for (int c = 0; c < 7; ++c) {
        int cost = 0;
        for (std::uint8_t row : glyph) {
            cost += pixel(row, c) != pixel(row, c + 1);
        }
        if (cost < best_cost ||
            (cost == best_cost && std::abs(2 * c - 6) < std::abs(2 * best - 6))) {
            best = c;
            best_cost = cost;
        }
    }
    const std::uint8_t left_mask =
        static_cast<std::uint8_t>(0xFF << (8 - best)); // columns 0..best-1
    const std::uint8_t pair_mask = static_cast<std::uint8_t>(0xC0 >> best);
    for (std::uint8_t& row : glyph) {
        const std::uint8_t left = static_cast<std::uint8_t>((row & left_mask) >> 1);
        const std::uint8_t merged =
            (row & pair_mask) != 0 ? static_cast<std::uint8_t>(0x40 >> best) : 0;
        const std::uint8_t right = static_cast<std::uint8_t>(row & ~(left_mask | pair_mask));
        row = static_cast<std::uint8_t>(left | merged | right);
    }
}

// Merges neighbouring rows of `rows` until `count` are left: each time the
// pair that differs in the fewest pixels, among equals the pair in the
// longest run of equal rows (a long straight stroke loses a row before a
// short one), then the pair nearest the middle.
void squeeze_rows(std::vector<std::uint8_t>& rows, std::size_t count) {
    while (rows.size() > count) {
        auto run_length = [&](std::size_t i) {
            std::size_t first = i;
            std::size_t last = i + 1;
            while (first > 0 && rows[first - 1] == rows[i]) {
                --first;
            }
            while (last + 1 < rows.size() && rows[last + 1] == rows[i]) {
                ++last;
            }
            return rows[i] == rows[i + 1] ? last - first + 1 : 0;
        };
        auto distance_from_middle = [&](std::size_t i) {
            const long twice = static_cast<long>(2 * i + 1) - static_cast<long>(rows.size() - 1);
            return std::abs(twice);
        };
        std::size_t best = 0;
        for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
            const int cost = std::popcount(static_cast<unsigned>(rows[i] ^ rows[i + 1]));
            const int best_cost = std::popcount(static_cast<unsigned>(rows[best] ^ rows[best + 1]));
            if (cost != best_cost) {
                if (cost < best_cost) {
                    best = i;
                }
                continue;
            }
            if (run_length(i) != run_length(best)) {
                if (run_length(i) > run_length(best)) {
                    best = i;
                }
                continue;
            }
            if (distance_from_middle(i) < distance_from_middle(best)) {
                best = i;
            }
        }
        rows[best] = static_cast<std::uint8_t>(rows[best] | rows[best + 1]);
        rows.erase(rows.begin() + static_cast<long>(best) + 1);
    }
}

// Where a font row above the base line goes: rows 0-13 onto rows 2-13, the
// cap line (row 1) onto row 3, the x-height line (row 5) onto row 6, the
// base line staying where it is.
constexpr int ROW_MAP[FONT_ASCENT] = {2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 10, 11, 12, 13};

// Glyphs whose strokes below the base line are descenders, kept in rows
// 14-15; every other glyph is fitted above the base line whole.
bool has_descender(int code) {
    const std::string descenders = ",;gjpqy$%()[]_{}";
    return code < 0x80 && descenders.find(static_cast<char>(code)) != std::string::npos;
}

int top_row(const Glyph& glyph) {
    for (int r = 0; r < ROWS; ++r) {
        if (glyph[r] != 0) {
            return r;
        }
    }
    return -1;
}

int bottom_row(const Glyph& glyph) {
    for (int r = ROWS - 1; r >= 0; --r) {
        if (glyph[r] != 0) {
            return r;
        }
    }
    return -1;
}

// Fits the rows of `glyph` from `top` to `bottom` into `to_top`..`to_bottom`.
void fit_span(Glyph& glyph, int top, int bottom, int to_top, int to_bottom) {
    std::vector<std::uint8_t> rows(glyph.begin() + top, glyph.begin() + bottom + 1);
    squeeze_rows(rows, static_cast<std::size_t>(to_bottom - to_top + 1));
    for (int r = top; r <= bottom; ++r) {
        glyph[r] = 0;
    }
    std::copy(rows.begin(), rows.end(), glyph.begin() + to_top);
}

// `lowest_top` is the highest row the body may reach (3 for the kana).
void fit_rows(Glyph& glyph, int code, int lowest_top) {
    const int top = top_row(glyph);
    if (top < 0 || top > BASE_LINE) {
        return;
    }
    const int bottom = bottom_row(glyph);
    if (bottom > BASE_LINE && has_descender(code)) {
        fit_span(glyph, top, BASE_LINE, std::max(ROW_MAP[top], lowest_top), BASE_LINE);
        return;
    }
    const int to_bottom = bottom > BASE_LINE ? BASE_LINE : ROW_MAP[bottom];
    fit_span(glyph, top, bottom, std::max(ROW_MAP[top], lowest_top), to_bottom);
}

// ---- Glyphs given outright ------------------------------------------------

// The 5 x 7 letters of the control-code glyphs, one 5-bit value a row, bit 4
// the leftmost pixel.
struct Letter {
    char name;
    std::uint8_t rows[7];
};

constexpr Letter LETTERS[] = {
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x0E, 0x11, 0x01, 0x0E, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x04, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'A', {0x04, 0x0A, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0E, 0x11, 0x10, 0x0E, 0x01, 0x11, 0x0E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
};

// Codes 01h-1Bh show their control name as two letters, the upper one in
// rows 0-6 at pixel columns 1-5, the lower one in rows 8-14 at columns 3-7.
constexpr const char* CONTROL_NAMES[] = {
    "SH", "SX", "EX", "ET", "EQ", "AK", "BL", "BS", "HT", "LF", "HM", "CL", "CR", "SO",
    "SI", "DE", "D1", "D2", "D3", "D4", "NK", "SN", "EB", "CN", "EM", "SB", "EC",
};

const Letter* find_letter(char name) {
    for (const Letter& letter : LETTERS) {
        if (letter.name == name) {
            return &letter;
        }
    }
    return nullptr;
}

Glyph control_glyph(const char* name) {
    Glyph glyph{};
    const Letter* upper = find_letter(name[0]);
    const Letter* lower = find_letter(name[1]);
    for (int r = 0; r < 7; ++r) {
        glyph[r] = static_cast<std::uint8_t>(upper->rows[r] << 2);
        glyph[8 + r] = lower->rows[r];
    }
    return glyph;
}

struct GivenGlyph {
    int code;
    Glyph rows;
};

// 1Ch-1Fh: the arrows right, left, up and down.
constexpr GivenGlyph ARROWS[] = {
    {0x1C,
     {0x00, 0x00, 0x00, 0x00, 0x08, 0x04, 0x02, 0x7F, 0x02, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {0x1D,
     {0x00, 0x00, 0x00, 0x00, 0x08, 0x10, 0x20, 0x7F, 0x20, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {0x1E,
     {0x00, 0x08, 0x1C, 0x2A, 0x49, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x00,
      0x00}},
    {0x1F,
     {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x49, 0x2A, 0x1C, 0x08, 0x00, 0x00,
      0x00}},
};

// The glyphs whose exact rows the program's look depends on: A, the yen
// sign in place of the backslash, g, the broken bar, the tilde in place of
// the overline, the ideographic full stop, katakana a and the semi-voiced
// sound mark.
constexpr GivenGlyph FIXED[] = {
    {0x41,
     {0x00, 0x00, 0x00, 0x1C, 0x22, 0x41, 0x41, 0x41, 0x41, 0x7F, 0x41, 0x41, 0x41, 0x41, 0x00,
      0x00}},
    {0x5C,
     {0x00, 0x00, 0x00, 0x41, 0x41, 0x22, 0x14, 0x7F, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08, 0x00,
      0x00}},
    {0x67,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x22, 0x22, 0x22, 0x1C, 0x20, 0x3E, 0x41, 0x41,
      0x3E}},
    {0x7C,
     {0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x00,
      0x00}},
    {0x7E,
     {0x00, 0x00, 0x00, 0x39, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {0xA1,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x48, 0x48, 0x30, 0x00,
      0x00}},
    {0xB1,
     {0x00, 0x00, 0x00, 0x00, 0x7F, 0x01, 0x01, 0x12, 0x14, 0x10, 0x10, 0x20, 0x20, 0x40, 0x00,
      0x00}},
    {0xDF,
     {0x00, 0x30, 0x48, 0x48, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00}},
};

// ---- Building the tables --------------------------------------------------

struct Tables {
    std::array<Glyph, ASCII_COUNT> ascii{};
    std::array<Glyph, KANA_COUNT> kana{};

    Glyph& at(int code) { return code < KANA_FIRST ? ascii[code] : kana[code - KANA_FIRST]; }
    const Glyph& at(int code) const {
        return code < KANA_FIRST ? ascii[code] : kana[code - KANA_FIRST];
    }
};

bool is_sound_mark(int code) {
    return code == 0xDE || code == 0xDF;
}

// The font's semicolon ends on the base line; the program's descends like
// its comma: the colon's upper dot over the comma, both in the colon's
// columns.
void build_semicolon(Tables& tables) {
    const Glyph& colon = tables.at(':');
    const Glyph& comma = tables.at(',');
    const int shift = std::countl_zero(static_cast<std::uint8_t>(column_union(colon))) -
                      std::countl_zero(static_cast<std::uint8_t>(column_union(comma)));
    Glyph semicolon{};
    for (int r = 0; r < ROWS / 2; ++r) {
        semicolon[r] = colon[r];
    }
    for (int r = ROWS / 2; r < ROWS; ++r) {
        semicolon[r] =
            static_cast<std::uint8_t>(shift >= 0 ? comma[r] >> shift : comma[r] << -shift);
    }
    tables.at(';') = semicolon;
}

Tables build_tables(const Font& font) {
    Tables tables;
    for (int code = 0x01; code <= 0x1B; ++code) {
        tables.at(code) = control_glyph(CONTROL_NAMES[code - 1]);
    }
    for (const GivenGlyph& arrow : ARROWS) {
        tables.at(arrow.code) = arrow.rows;
    }
    for (int code = 0x21; code < KANA_FIRST + KANA_COUNT; ++code) {
        if (code >= ASCII_COUNT && code <= KANA_FIRST) {
            continue; // no 7Fh; A0h stays blank
        }
        Glyph glyph = font_glyph(font, static_cast<unsigned>(code));
        fit_columns(glyph);
        if (!is_sound_mark(code)) {
            fit_rows(glyph, code, code >= KANA_FIRST ? 3 : 0);
        }
        tables.at(code) = glyph;
    }
    build_semicolon(tables);
    for (const GivenGlyph& fixed : FIXED) {
        tables.at(fixed.code) = fixed.rows;
    }
    return tables;
}

// ---- The rules the tables must keep ---------------------------------------

struct Checker {
    std::vector<std::string> broken;

    void expect(bool kept, int code, const std::string& rule) {
        if (!kept) {
            char name[16];
            std::snprintf(name, sizeof name, "%02Xh: ", code);
            broken.push_back(name + rule);
        }
    }
};

bool ink_only_in(const Glyph& glyph, int first, int last) {
    for (int r = 0; r < ROWS; ++r) {
        if (glyph[r] != 0 && (r < first || r > last)) {
            return false;
        }
    }
    return true;
}

bool is_blank(const Glyph& glyph) {
    return column_union(glyph) == 0;
}

void check_tables(const Tables& tables, Checker& check) {
    for (int code = 0; code < KANA_FIRST + KANA_COUNT; ++code) {
        if (code < ASCII_COUNT || code >= KANA_FIRST) {
            check.expect((column_union(tables.at(code)) & 0x80) == 0, code,
                         "pixel column 0 is not clear");
        }
    }
    check.expect(is_blank(tables.at(0x00)), 0x00, "not blank");
    check.expect(is_blank(tables.at(0x20)), 0x20, "not blank");
    check.expect(is_blank(tables.at(0xA0)), 0xA0, "not blank");
    const Glyph sh = {0x38, 0x44, 0x40, 0x38, 0x04, 0x44, 0x38, 0x00,
                      0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00};
    check.expect(tables.at(0x01) == sh, 0x01, "is not S over H as drawn by hand");
    for (int code = 0x01; code <= 0x1B; ++code) {
        check.expect(tables.at(code) == control_glyph(CONTROL_NAMES[code - 1]), code,
                     "is not its two letters");
    }
    for (const GivenGlyph& arrow : ARROWS) {
        check.expect(tables.at(arrow.code) == arrow.rows, arrow.code, "is not its arrow");
    }
    for (const GivenGlyph& fixed : FIXED) {
        check.expect(tables.at(fixed.code) == fixed.rows, fixed.code,
                     "differs from its given rows");
    }
    for (int code = 0x21; code <= 0x7E; ++code) {
        check.expect(!is_blank(tables.at(code)), code, "is blank");
    }
    for (char c = '0'; c <= 'Z'; ++c) {
        if (c <= '9' || c >= 'A') {
            const Glyph& glyph = tables.at(c);
            check.expect(top_row(glyph) == 3 && bottom_row(glyph) == BASE_LINE, c,
                         "a capital or digit not standing in rows 3-13");
        }
    }
    for (char c : std::string("acegmnopqrsuvwxyz")) {
        check.expect(top_row(tables.at(c)) == 6, c,
                     "a short lower-case letter not starting in row 6");
    }
    for (char c : std::string(",;gjpqy")) {
        check.expect(bottom_row(tables.at(c)) >= 14, c, "a descender not reaching rows 14-15");
    }
    for (char c : std::string("$|")) {
        check.expect(top_row(tables.at(c)) == 2, c, "not starting in row 2");
    }
    for (int code = 0xA1; code <= 0xDD; ++code) {
        const Glyph& glyph = tables.at(code);
        check.expect(!is_blank(glyph) && ink_only_in(glyph, 3, BASE_LINE), code,
                     "a katakana body outside rows 3-13");
    }
    for (int code = 0xDE; code <= 0xDF; ++code) {
        const Glyph& glyph = tables.at(code);
        check.expect(!is_blank(glyph) && ink_only_in(glyph, 1, 4), code,
                     "a sound mark outside rows 1-4");
    }
}

// ---- Output ---------------------------------------------------------------

std::string glyph_name(int code) {
    char name[32];
    if (code >= 0x01 && code <= 0x1B) {
        std::snprintf(name, sizeof name, "%02Xh %s", code, CONTROL_NAMES[code - 1]);
    } else if (code > 0x20 && code < 0x7F) {
        std::snprintf(name, sizeof name, "%02Xh %c", code, code == 0x5C ? 'Y' : code);
    } else {
        std::snprintf(name, sizeof name, "%02Xh", code);
    }
    return name;
}

// Eight bytes a line, the glyph's name after its second line.
void write_table(std::ostringstream& out, const char* name, const char* size, const Glyph* glyphs,
                 int count, int first_code) {
    out << "const std::uint8_t " << name << "[" << size << "] = {\n";
    for (int i = 0; i < count; ++i) {
        for (int half = 0; half < 2; ++half) {
            out << "   ";
            for (int r = half * 8; r < half * 8 + 8; ++r) {
                char byte[8];
                std::snprintf(byte, sizeof byte, " 0x%02X,", glyphs[i][r]);
                out << byte;
            }
            out << (half == 0 ? "\n" : " // " + glyph_name(first_code + i) + "\n");
        }
    }
    out << "};\n";
}

std::string render(const Tables& tables, const char* font_name) {
    std::ostringstream out;
    out << "// Generated by tools/glyphgen from " << font_name
        << " (xfonts-shinonome); do not edit:\n"
           "// change the tool and run it again (the `glyphs` build target).\n"
           "//\n"
           "// The built-in 8 x 16 glyphs, 16 rows each, top row first, bit 7 the\n"
           "// leftmost pixel; pixel column 0 is clear in every glyph.\n"
           "#include \"stamp/glyph.h\"\n\n";
    write_table(out, "ASCII_GLYPHS", "ASCII_GLYPH_COUNT * GLYPH_ROWS", tables.ascii.data(),
                ASCII_COUNT, 0x00);
    out << "\n";
    write_table(out, "KANA_GLYPHS", "KANA_GLYPH_COUNT * GLYPH_ROWS", tables.kana.data(), KANA_COUNT,
                KANA_FIRST);
    return out.str();
}

// Written beside the output and renamed over it, so a failed run never
// leaves half a file.
bool write_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyphgen FONT OUTPUT\n");
        return 2;
    }
    Font font;
    std::string error;
    if (!open_font(font, argv[1], error)) {
        std::fprintf(stderr, "glyphgen: %s\n", error.c_str());
        return 1;
    }
    const Tables tables = build_tables(font);
    Checker check;
    check_tables(tables, check);
    if (!check.broken.empty()) {
        for (const std::string& rule : check.broken) {
            std::fprintf(stderr, "glyphgen: %s\n", rule.c_str());
        }
        std::fprintf(stderr, "glyphgen: %zu rules broken, %s not written\n", check.broken.size(),
                     argv[2]);
        return 1;
    }
    const std::string path = argv[1];
    const std::string font_name = path.substr(path.find_last_of('/') + 1);
    if (!write_file(argv[2], render(tables, font_name.c_str()))) {
        std::fprintf(stderr, "glyphgen: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
