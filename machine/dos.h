// MS-DOS on the PC-9801 as the program meets it: console input with DOS's
// key translation, standard output and error on the DOS console, the key
// definitions of the INT DCh extension, the function-key line, and DOS's
// work area at 0060:0110h.
//
// Key translation: a buffer entry of ROLL UP, ROLL DOWN, INS, DEL, the
// arrows, HOME/CLR, HELP or a function key (plain, SHIFT or CTRL) delivers
// that key's definition as it stands when DOS reads the entry, one byte per
// read; any other entry delivers its character code.
//
// Key definitions, by key number: 1-10 f·1-f·10, 11-20 SHIFT+f·1-f·10,
// 42-51 CTRL+f·1-f·10 (16 bytes each); 21 ROLL UP, 22 ROLL DOWN, 23 INS,
// 24 DEL, 25 ↑, 26 ←, 27 →, 28 ↓, 29 HOME/CLR, 30 HELP (6 bytes each, a
// zero-terminated code string). A function-key entry that begins with FEh
// holds a 5-byte label in bytes 1-5 and its zero-terminated code string in
// bytes 6-15; without FEh the whole entry is the code string and its first
// six bytes are the label.
//
// The console: output goes to text VRAM at the DOS cursor (0060:0110h row,
// 011Ch column), Shift-JIS two-byte characters as two cells, wrapping at
// the right edge and scrolling within rows 0 .. [0060:0112h]. ESC[>1h hides
// the function-key line and ESC[>1l shows it; other escape sequences are
// taken in and have no effect. Every byte written also reaches the host's
// output sink unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc98 {

class Machine;

// DOS's work area and the lines of its console.
inline constexpr std::uint16_t DOS_SEGMENT = 0x0060;
inline constexpr std::uint16_t DOS_CURSOR_ROW = 0x0110;
inline constexpr std::uint16_t DOS_KEY_LINE = 0x0111;      // non-zero: function-key line shown
inline constexpr std::uint16_t DOS_SCROLL_BOTTOM = 0x0112; // last row of the scroll range
inline constexpr std::uint16_t DOS_LINE_MODE = 0x0113;     // 1: 25 lines, 0: 20 lines
inline constexpr std::uint16_t DOS_CURSOR_COLUMN = 0x011C;

inline constexpr int FUNCTION_KEY_BYTES = 16;
inline constexpr int EDIT_KEY_BYTES = 6;
inline constexpr std::uint8_t LABEL_MARK = 0xFE; // a function-key entry with its own label
inline constexpr int LABEL_BYTES = 5;

// DOS error code of a write to a handle that is not open.
inline constexpr std::uint16_t DOS_INVALID_HANDLE = 6;

class Dos {
public:
    using Output = std::function<void(int handle, std::string_view bytes)>;

    explicit Dos(Machine& machine) : machine_(machine) {}

    // DOS started at its prompt: work area, default key definitions, the
    // screen cleared with "A>" on the first row and the function-key line.
    void reset();
    // Where the raw bytes of standard output (handle 1) and error (2) go,
    // besides the console.
    void set_output(Output sink) { output_ = std::move(sink); }

    // ---- Console input ----
    // The next byte of console input, or none when nothing waits.
    std::optional<std::uint8_t> read_input();
    // Whether the rest of a key's definition is being delivered; read_input
    // otherwise takes from the keyboard's buffer.
    bool delivering() const { return !pending_input_.empty(); }
    // The next byte, waiting on the machine clock until one comes.
    std::uint8_t wait_input();

    // ---- Output: handle 1 or 2; false for any other handle ----
    bool write(int handle, std::string_view bytes);

    // ---- Key definitions (INT DCh CL = 0Ch / 0Dh) ----
    // Bytes of key number `key`'s entry (16 or 6), 0 for a number DOS does
    // not define.
    static int definition_size(int key);
    // Key number `key`'s entry as DOS holds it, definition_size(key) bytes.
    std::span<const std::uint8_t> definition(int key) const;
    void read_definition(int key, std::uint16_t segment, std::uint16_t offset) const;
    void set_definition(int key, std::uint16_t segment, std::uint16_t offset);

    // The function-key line redrawn from the definitions of f·1-f·10.
    void draw_key_line();

private:
    enum class Escape { NONE, START, CONTROL };

    // The next byte when one may wait: out of line, as it is seldom so.
    [[gnu::noinline]] std::optional<std::uint8_t> take_input();
    void set_default_definitions();
    std::string key_codes(int key) const;
    void console_byte(std::uint8_t byte);
    void console_character(std::uint8_t byte);
    void escape_byte(std::uint8_t byte);
    void run_control_sequence(std::uint8_t final_byte);
    void show_key_line(bool shown);
    void line_feed();
    void sync_cursor();
    int screen_rows() const;
    int scroll_bottom() const;

    Machine& machine_;
    Output output_;
    std::array<std::array<std::uint8_t, FUNCTION_KEY_BYTES>, 52> definitions_{};
    std::deque<std::uint8_t> pending_input_; // the rest of a definition being delivered
    std::uint8_t pending_lead_ = 0;          // a lead byte waiting for its second byte
    Escape escape_ = Escape::NONE;
    std::string escape_parameters_;
};

} // namespace pc98
