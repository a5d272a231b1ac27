#include "host/cli.h"

#include "host/base/error.h"
#include "host/base/file_io.h"
#include "host/base/message_text.h"
#include "host/colours.h"
#include "host/image/picture.h"
#include "host/image/screen_size.h"
#include "host/script/keys.h"
#include "host/script/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <set>

namespace host {
namespace {

constexpr const char* DESCRIPTION =
    "mojistamp boots an emulated PC-9801 with a picture on its 640 x 400, 16-colour graphics "
    "screen, runs the text-stamping program on it, and hands the picture back. The program "
    "first shows an option panel (text colour, width, height, bold, shadow), then stamps each "
    "string typed, with its top-left corner at the mouse pointer, when Return is pressed; an "
    "empty string ends it. A script drives the keyboard and mouse, or --stamp writes the "
    "session itself.";

constexpr const char* USAGE_NOTE =
    "A run under a script, a run that stamps texts in a STYLE (--color C, --width W, "
    "--height H, --bold, --shadow C), and a run in a window. A style option holds for the "
    "--stamp options after it; one that changes the style between two --stamp options starts "
    "another run of the program on the picture the run before left, as a person runs it "
    "again. Style options after the last --stamp join the last run's.";

constexpr const char* SCRIPT_COMMANDS =
    R"(wait MS                 let MS ms pass
key NAME [HOLD]         press NAME, hold it HOLD ms (40), release, 40 ms pass
down NAME / up NAME     press and keep down / release a key
type "TEXT"             ASCII through its keys, other characters as Shift-JIS
                        bytes from an input method; \" is a quote, \\ a backslash
bytes HH [HH ...]       raw character codes into the key buffer
move X Y                the pointer to pixel (X, Y)
motion DX DY            the mouse by DX, DY counts
press left|right        a mouse button down (release: up)
click [X Y]             move if given, left button down 60 ms, up, 60 ms pass
screenshot FILE         the screen as shown, 640 x 400 RGB PNG
dump-planes FILE        the four planes A800h B000h B800h E000h, 4 x 32000 bytes
dump-text FILE          text VRAM: 2000 character words, 2000 attribute words
dump-palette FILE       16 palette entries, green red blue each, 48 bytes
expect-ended            exit 3 unless the program has ended by now
)";

constexpr const char* EXIT_STATUS =
    "0 the program ended, by itself or when asked to (the window closed once, a first SIGINT, "
    "SIGTERM or SIGHUP); 2 bad usage, a bad input file, or no display for the window; 3 the "
    "program was still running when the script and the timeout ran out (or the script's "
    "expect-ended found it running), it ended before the last --stamp was typed, or it was "
    "switched off (the window closed twice, a second signal, or no end within 5 s of being "
    "asked); 1 any other failure.";

// The window as a person uses it: its own keys, the keyboard, closing it,
// the picture it keeps.
constexpr const char* WINDOW =
    "F12 releases the mouse to the desktop (a click in the window takes it again); F11 "
    "switches full screen; Print Screen writes the screen as shown to "
    "mojistamp-YYYYMMDD-HHMMSS.png in the current folder. Printable characters reach the "
    "PC-9801 by what they type, through its own layout (with --keys position, every key by its "
    "place); the arrows, Insert, Delete, Home (HOME/CLR), End (HELP), Page Up and Down (ROLL UP "
    "and DOWN), Escape, F1-F10, Shift, Ctrl, Alt (GRPH), Caps Lock and the Japanese keys go by "
    "place; text from the input method arrives as Shift-JIS bytes. Closing the window asks the "
    "program to end by its own road (ESC, then Ctrl+Y and Return), so the picture is that of a "
    "normal end; closing it again switches the machine off. A signal (SIGINT, SIGTERM, or SIGHUP "
    "when the terminal closes) is a close. Without --out the picture is kept beside --picture "
    "as NAME-stamped.png (NAME-stamped.mag for a MAG), or as mojistamp-YYYYMMDD-HHMMSS.png in "
    "the current folder; when the program has ended the window stays on the finished screen "
    "until a key, a close or a signal.";

// A time in a script or --timeout is at most a day of machine time.
constexpr std::int64_t MAX_TIMEOUT_MS = 86'400'000;
constexpr int MAX_COLOUR = 15;
// SDL makes no window wider than 16,384 pixels: 25 times 640.
constexpr int MAX_SCALE = 25;

// The value one option was given on the command line, with the option's
// name for the messages, read as the option needs it: a number in a range,
// a size word or a stamp.
struct OptionValue {
    std::string_view name;
    const std::string& value;

    [[noreturn]] void fail(const std::string& what) const {
        throw InputError(std::string(name), 0, what);
    }

    // A file's name. An empty one names no file: it is refused rather than
    // read as the option left out, which would run and keep nothing.
    const std::string& file() const {
        if (value.empty()) {
            fail("the file name is empty");
        }
        return value;
    }

    std::int64_t number(std::string_view text, std::int64_t low, std::int64_t high,
                        const char* what) const {
        std::int64_t result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (text.empty() || error == std::errc::invalid_argument ||
            end != text.data() + text.size()) {
            fail(std::string(what) + "must be a number, not " + shown(text));
        }
        if (error == std::errc::result_out_of_range || result < low || result > high) {
            fail(std::string(what) + "must be " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + shown(text));
        }
        return result;
    }
    std::int64_t number(std::int64_t low, std::int64_t high) const {
        return number(value, low, high, "");
    }

    StampSize size() const {
        const std::pair<const char*, StampSize> sizes[] = {{"half", StampSize::HALF},
                                                           {"normal", StampSize::NORMAL},
                                                           {"double", StampSize::DOUBLE}};
        for (const auto& [word, size] : sizes) {
            if (value == word) {
                return size;
            }
        }
        fail("half, normal or double, not " + shown(value));
    }

    // Whether the window's keys all go by position.
    bool key_mode() const {
        if (value != "character" && value != "position") {
            fail("character or position, not " + shown(value));
        }
        return value == "position";
    }

    // X,Y,TEXT; the text may hold commas of its own.
    StampRequest stamp() const {
        const std::size_t first = value.find(',');
        const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
        if (second == std::string::npos) {
            fail("give X,Y,TEXT, not " + shown(value));
        }
        StampRequest request;
        const std::string_view whole(value);
        request.x = static_cast<int>(number(whole.substr(0, first), 0, SCREEN_WIDTH - 1, "X "));
        request.y = static_cast<int>(
            number(whole.substr(first + 1, second - first - 1), 0, SCREEN_HEIGHT - 1, "Y "));
        request.text = value.substr(second + 1);
        if (request.text.empty()) {
            fail("the text is empty");
        }
        check_printable(request.text);
        // A character that can be neither typed nor entered is refused
        // now, before any picture is read.
        typed_characters(request.text, std::string(name), 0);
        return request;
    }

    // The program reads a control character as an editing key: a line end
    // would stamp the text so far and start the next one at once.
    void check_printable(std::string_view text) const {
        for (const char c : text) {
            const auto code = static_cast<unsigned char>(c);
            if (code < 0x20 || code == 0x7F) {
                const bool line_end = code == '\n' || code == '\r';
                fail("the text holds a control character (code " + std::to_string(code) +
                     (line_end ? ", a line end" : "") +
                     "); give it as one line of printable characters");
            }
        }
    }

    // A palette index, a colour name or #RGB / #RRGGBB.
    ColourOption colour() const {
        if (const auto named = named_colour(value)) {
            return *named;
        }
        const bool numeric =
            !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) ||
                               value[0] == '-' || value[0] == '+');
        if (!numeric) {
            fail("must be 0 to 15, a colour (" + colour_names() + ") or #RGB or #RRGGBB, not " +
                 shown(value));
        }
        return ColourOption::of_index(static_cast<int>(number(0, MAX_COLOUR)));
    }
};

using Apply = void (*)(Options&, const OptionValue&);
using ApplyStyle = void (*)(StyleOptions&, const OptionValue&);

// How an option is taken: it sets its field of the options, or it is a
// style option, which sets the style of the --stamp options after it, or
// neither (--stamp, and the options that ask for something else than a
// run).
struct OptionEntry {
    OptionHelp help;
    Apply apply = nullptr;
    ApplyStyle style = nullptr;
    bool repeatable = false;
    bool window_only = false;
};

constexpr std::string_view STAMP_OPTION = "--stamp";

const std::vector<OptionEntry>& option_table() {
    static const std::vector<OptionEntry> table = {
        {{"--picture", "FILE",
          "the picture on the graphics screen when the program starts: PNG, JPEG, BMP, GIF, "
          "TIFF, WebP, TGA, PCX or MAG, up to 100 million pixels; - reads standard input; a "
          "16-colour MAG lands at its own place, another size is fitted to 640 x 400. Default: "
          "a built-in picture"},
         [](Options& o, const OptionValue& v) { o.picture = v.file(); }},
        {{"--out", "FILE",
          "when the run ends, write the graphics screen as a 640 x 400 4-bit indexed PNG, or "
          "with a name ending in .mag as a 640 x 400 16-colour MAG: a name ending in .png or "
          ".mag, any case (through a link, to its target), a device or a pipe (a PNG), or - for "
          "standard output (a PNG); its folder must exist, and no two outputs may name one file "
          "(an empty name, a folder, a loop of links or a name too long is refused before the "
          "run)"},
         [](Options& o, const OptionValue& v) { o.out = v.file(); }},
        {{"--script", "FILE", "drive the keyboard and mouse from this script (commands below)"},
         [](Options& o, const OptionValue& v) { o.script = v.file(); }},
        {{"--stamp", "X,Y,TEXT",
          "stamp TEXT (UTF-8, kanji too, one line) with its top-left corner at pixel (X, Y), X "
          "0-639, Y 0-399. Repeatable. The host writes the session itself: the panel clicks "
          "for the style below, the text entered, the pointer moved, Return, and the empty line "
          "that ends the run. The program keeps 60 bytes of Shift-JIS and the host says where "
          "a longer text is cut, and names each character that has no glyph in the font ROM. "
          "Needs --out (or a dump); not with --script"},
         nullptr,
         nullptr,
         true},
        {{"--color", "C",
          "--stamp's text colour (default 15): a palette index 0-15, or black, blue, red, "
          "magenta, green, cyan, yellow, white, #RGB or #RRGGBB for the picture's nearest "
          "colour (the host says which when it is not exact; --colors lists them)"},
         nullptr,
         [](StyleOptions& s, const OptionValue& v) { s.color = v.colour(); }},
        {{"--width", "half|normal|double", "--stamp's width (default normal)"},
         nullptr,
         [](StyleOptions& s, const OptionValue& v) { s.width = v.size(); }},
        {{"--height", "half|normal|double", "--stamp's height (default normal)"},
         nullptr,
         [](StyleOptions& s, const OptionValue& v) { s.height = v.size(); }},
        {{"--bold", nullptr, "--stamp's text in bold"},
         nullptr,
         [](StyleOptions& s, const OptionValue&) { s.bold = true; }},
        {{"--shadow", "C",
          "--stamp's text with a shadow of colour C, as --color takes it (default none)"},
         nullptr,
         [](StyleOptions& s, const OptionValue& v) { s.shadow = v.colour(); }},
        {{"--colors", nullptr,
          "print the 16 colours of the picture as it lands (index, #RRGGBB, the colour's name "
          "where it is exactly one of --color's) and end; only with --picture"},
         nullptr},
        {{"--headless", nullptr,
          "no window: machine time runs as fast as it can. Implied when there is no display "
          "and by --stamp. Requires --script or --stamp"},
         [](Options& o, const OptionValue&) { o.headless = true; }},
        {{"--timeout", "MS",
          "machine time allowed after the last command before the run fails, 0-86400000 "
          "(default 60000)"},
         [](Options& o, const OptionValue& v) { o.timeout_ms = v.number(0, MAX_TIMEOUT_MS); }},
        {{"--no-mouse", nullptr, "the bus-mouse interface is absent"},
         [](Options& o, const OptionValue&) { o.no_mouse = true; }},
        {{"--no-palette-keeper", nullptr,
          "leave no resident palette block (\"vorex grb\") below A000h"},
         [](Options& o, const OptionValue&) { o.no_palette_keeper = true; }},
        {{"--font-rom", "FILE",
          "a 288,768-byte character-generator ROM image instead of the built-in one"},
         [](Options& o, const OptionValue& v) { o.font_rom = v.file(); }},
        {{"--dump-planes", "FILE",
          "at the end of the run, the four graphics planes raw, as the script command "
          "dump-planes writes them; - for standard output"},
         [](Options& o, const OptionValue& v) { o.dump_planes = v.file(); }},
        {{"--dump-text", "FILE",
          "at the end of the run, text VRAM raw, as the script command dump-text writes it; - "
          "for standard output"},
         [](Options& o, const OptionValue& v) { o.dump_text = v.file(); }},
        {{"--dump-palette", "FILE",
          "at the end of the run, the palette, as the script command dump-palette writes it; - "
          "for standard output"},
         [](Options& o, const OptionValue& v) { o.dump_palette = v.file(); }},
        {{"--scale", "N", "window only: the integer scale of the window, 1-25"},
         [](Options& o, const OptionValue& v) {
             o.scale = static_cast<int>(v.number(1, MAX_SCALE));
         },
         nullptr,
         false,
         true},
        {{"--fullscreen", nullptr, "window only: full screen (F11 switches it on and off)"},
         [](Options& o, const OptionValue&) { o.fullscreen = true; },
         nullptr,
         false,
         true},
        {{"--keys", "character|position",
          "window only: printable characters by what they type through the PC-9801 layout, "
          "the other keys by position (character, the default); or every key by its position"},
         [](Options& o, const OptionValue& v) { o.keys_by_position = v.key_mode(); },
         nullptr,
         false,
         true},
        {{"--record", "FILE",
          "window only: write what reaches the machine as a script that replays the same run "
          "headless; it begins with comments naming the picture and options to replay it with"},
         [](Options& o, const OptionValue& v) { o.record = v.file(); },
         nullptr,
         false,
         true},
        {{"--help", nullptr, "this text (also -h)"}, nullptr},
        {{"--version", nullptr, "the version"}, nullptr},
    };
    return table;
}

const OptionEntry* find_option(std::string_view name) {
    for (const OptionEntry& entry : option_table()) {
        if (name == entry.help.name) {
            return &entry;
        }
    }
    return nullptr;
}

// The least number of characters put in, taken out or changed that make
// `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known option a mistyped one was most likely meant to be: one or two
// characters off (one for a short name), the first in the table on a tie.
const char* nearest_option(std::string_view name) {
    const std::size_t allowed = name.size() <= 6 ? 1 : 2;
    const char* nearest = nullptr;
    std::size_t best = allowed + 1;
    for (const OptionEntry& entry : option_table()) {
        const std::size_t distance = edit_distance(name, entry.help.name);
        if (distance < best) {
            best = distance;
            nearest = entry.help.name;
        }
    }
    return nearest;
}

std::string unexpected_argument(const std::string& argument) {
    const char* nearest = argument.size() > 2 && argument[0] == '-' && argument[1] != '-'
                              ? nearest_option("-" + argument)
                              : nullptr;
    return "unexpected argument " + shown(argument) + " (options begin with --; " +
           (nearest ? std::string("did you mean ") + nearest + "?)"
                    : "mojistamp --help lists them)");
}

std::string unknown_option(const std::string& name) {
    const char* nearest = nearest_option(name);
    return "unknown option " + shown(name) +
           (nearest ? std::string("; did you mean ") + nearest + "?" : "") +
           " (mojistamp --help lists them)";
}

// The --stamp options in groups of one style each. A style option holds
// for the --stamp options after it, so the style carries on from group to
// group; style options between two --stamp options that change the style
// start a new group. Those after the last --stamp join the last group, so
// that `--stamp X,Y,TEXT --bold` means what it says.
class StampGrouping {
public:
    void style(const OptionEntry& entry, const std::string& value) {
        const std::string_view name = entry.help.name;
        if (std::find(since_stamp_.begin(), since_stamp_.end(), name) != since_stamp_.end()) {
            throw InputError(std::string(name), 0, "given twice");
        }
        since_stamp_.push_back(name);
        entry.style(style_, OptionValue{name, value});
    }

    void stamp(StampRequest request) {
        if (groups_.empty() || !(style_ == groups_.back().style)) {
            groups_.push_back({style_, {}});
            group_given_.clear();
        }
        group_given_.insert(group_given_.end(), since_stamp_.begin(), since_stamp_.end());
        since_stamp_.clear();
        groups_.back().stamps.push_back(std::move(request));
    }

    std::vector<StampGroup> finish() {
        if (since_stamp_.empty()) {
            return std::move(groups_);
        }
        if (groups_.empty()) {
            throw InputError(std::string(since_stamp_.front()), 0,
                             "chooses the style of --stamp; give --stamp");
        }
        for (const std::string_view name : since_stamp_) {
            if (std::find(group_given_.begin(), group_given_.end(), name) != group_given_.end()) {
                throw InputError(std::string(name), 0,
                                 "given twice for the same --stamp options (a style option "
                                 "holds for the --stamp options after it)");
            }
        }
        groups_.back().style = style_;
        return std::move(groups_);
    }

private:
    StyleOptions style_;
    std::vector<std::string_view> since_stamp_; // style options since the last --stamp
    std::vector<std::string_view> group_given_; // those given for the last group
    std::vector<StampGroup> groups_;
};

// Lines of at most `width` columns, each after `indent` blanks, the first
// after `first` of them.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width,
                    std::size_t first) {
    std::string out(first, ' ');
    std::size_t column = first;
    bool line_empty = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        if (!line_empty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out.append(word);
        column += word.size();
        line_empty = false;
    }
    return out + "\n";
}

std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    return wrapped(text, indent, width, indent);
}

bool display_available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// --colors runs nothing, so an option for a run would be ignored.
void check_colours_alone(const std::set<std::string_view>& given) {
    for (const std::string_view name : given) {
        if (name != "--colors" && name != "--picture") {
            throw InputError("--colors", 0,
                             "lists the picture's colours and ends; give it with --picture "
                             "only, not with " +
                                 std::string(name));
        }
    }
}

// The checks between options, once all are read.
void check_together(const Options& options, const std::set<std::string_view>& given) {
    const bool stamping = !options.stamp_groups.empty();
    if (stamping && !options.script.empty()) {
        throw InputError("--stamp", 0, "not together with --script");
    }
    for (const OptionEntry& entry : option_table()) {
        if (entry.window_only && given.count(entry.help.name) > 0 &&
            (stamping || options.headless)) {
            throw InputError(entry.help.name, 0,
                             stamping ? "window only; not with --stamp"
                                      : "window only; not with --headless");
        }
    }
    if (stamping && !keeps_outputs(options)) {
        throw InputError("--stamp", 0,
                         "nothing would be kept: give --out FILE (--out - for standard output)");
    }
}

int bad_usage(const std::string& message) {
    std::cerr << "mojistamp: " << message << "\n";
    return EXIT_BAD_INPUT;
}

bool writes_standard_output(const Options& options) {
    for (const std::string* output :
         {&options.out, &options.dump_planes, &options.dump_text, &options.dump_palette}) {
        if (*output == STANDARD_STREAM) {
            return true;
        }
    }
    return false;
}

// --colors: the palette of the picture as it lands, and no run.
int print_colours(const Options& options) {
    try {
        const Picture picture =
            options.picture.empty() ? default_picture() : load_picture(options.picture, std::cerr);
        std::cout << palette_listing(picture.palette);
        return 0;
    } catch (const InputError& error) {
        return bad_usage(error.message());
    } catch (const std::exception& error) {
        std::cerr << "mojistamp: " << printable(error.what()) << "\n";
        return EXIT_HOST_FAILURE;
    }
}

} // namespace

const std::vector<std::string>& usage_lines() {
    static const std::vector<std::string> lines = {
        "mojistamp --headless --script FILE [OPTIONS]",
        "mojistamp --stamp X,Y,TEXT [--stamp X,Y,TEXT ...] [STYLE] [OPTIONS]",
        "mojistamp [OPTIONS]",
    };
    return lines;
}

const char* usage_note() {
    return USAGE_NOTE;
}

const char* help_description() {
    return DESCRIPTION;
}

std::vector<OptionHelp> option_help() {
    std::vector<OptionHelp> help;
    for (const OptionEntry& entry : option_table()) {
        help.push_back(entry.help);
    }
    return help;
}

const char* script_commands_help() {
    return SCRIPT_COMMANDS;
}

const char* exit_status_help() {
    return EXIT_STATUS;
}

const char* window_help() {
    return WINDOW;
}

const std::vector<std::pair<std::string, std::string>>& examples() {
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"mojistamp --stamp '24,24,Hello, PC-9801!' --out hello.png",
         "white text at the top left of the built-in picture"},
        {"mojistamp --picture photo.jpg --stamp '40,300,文字を押す' --bold --color yellow "
         "--shadow black --out k.png",
         "bold kanji on a photo in the photo's nearest colour to yellow, with a shadow in its "
         "nearest to black"},
        {"mojistamp --width double --stamp '8,8,ﾓｼﾞｽﾀﾝﾌﾟ' --width normal --color '#F00' "
         "--stamp '8,360,漢字' --out two.png",
         "two runs of the program, one a style: katakana at double width, then kanji in the "
         "picture's nearest colour to red"},
        {"mojistamp --picture photo.jpg --colors", "the 16 colours the photo lands in"},
        {"mojistamp --headless --script examples/demo.script --out demo.png",
         "the demo session: a style chosen on the panel, three strings stamped"},
        {"mojistamp --out mine.png --record mine.script",
         "the window: stamp by hand (F12 releases the mouse, F11 full screen, Print Screen a "
         "screenshot); the session kept as a script"},
    };
    return list;
}

std::string help_text() {
    std::string text;
    for (std::size_t i = 0; i < usage_lines().size(); ++i) {
        text += (i == 0 ? "Usage: " : "       ") + usage_lines()[i] + "\n";
    }
    text += wrapped(USAGE_NOTE, 0, 78) + "\n" + wrapped(DESCRIPTION, 0, 78) + "\nOptions:\n";
    constexpr std::size_t HELP_COLUMN = 28;
    for (const OptionHelp& option : option_help()) {
        std::string head = std::string("  ") + option.name;
        if (option.value) {
            head += std::string(" ") + option.value;
        }
        std::string help = wrapped(option.help, HELP_COLUMN, 78);
        if (head.size() + 1 < HELP_COLUMN) {
            help.replace(0, head.size(), head);
        } else {
            help = head + "\n" + help;
        }
        text += help;
    }
    text += "\nExamples:\n";
    for (const auto& [command, what] : examples()) {
        text += "  " + command + "\n" + wrapped(what, 6, 78);
    }
    text += "\nScript commands (one a line, # comments, times in ms of machine time):\n";
    std::string_view commands = SCRIPT_COMMANDS;
    while (!commands.empty()) {
        const std::size_t end = commands.find('\n');
        text += "  " + std::string(commands.substr(0, end)) + "\n";
        commands.remove_prefix(end + 1);
    }
    text += "Files named in a script are taken relative to the current folder.\n\n";
    text += key_names_help() + "\nExit status:\n" + wrapped(EXIT_STATUS, 2, 78);
    return text;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::set<std::string_view> given;
    StampGrouping stamps;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i] == "-h" ? "--help" : arguments[i];
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            throw InputError("", 0, unexpected_argument(argument));
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionEntry* entry = find_option(name);
        if (!entry) {
            throw InputError("", 0, unknown_option(name));
        }
        const char* option = entry->help.name;
        if (!given.insert(option).second && !entry->repeatable && !entry->style) {
            throw InputError(option, 0, "given twice");
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!entry->help.value) {
                throw InputError(option, 0, "takes no value");
            }
            value = argument.substr(equals + 1);
        } else if (entry->help.value) {
            if (i + 1 == arguments.size()) {
                throw InputError(option, 0, std::string("needs ") + entry->help.value);
            }
            value = arguments[++i];
        }
        if (entry->style) {
            stamps.style(*entry, value);
        } else if (option == STAMP_OPTION) {
            stamps.stamp(OptionValue{option, value}.stamp());
        } else if (entry->apply) {
            entry->apply(line.options, OptionValue{option, value});
        }
        if (entry->window_only && !line.window_option) {
            line.window_option = option;
        }
    }
    line.help = given.count("--help") > 0;
    line.version = given.count("--version") > 0;
    line.colors = given.count("--colors") > 0;
    if (line.help || line.version) {
        return line;
    }
    if (line.colors) {
        check_colours_alone(given);
    } else {
        line.options.stamp_groups = stamps.finish();
        check_together(line.options, given);
    }
    return line;
}

int mojistamp_main(int argc, char** argv, const Program& program) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    CommandLine line;
    try {
        line = parse_command_line(arguments);
    } catch (const InputError& error) {
        return bad_usage(error.message());
    }
    if (line.help) {
        std::cout << help_text();
        return 0;
    }
    if (line.version) {
        std::cout << "mojistamp " << MOJISTAMP_VERSION << "\n";
        return 0;
    }
    Options& options = line.options;
    if (line.colors) {
        return print_colours(options);
    }
    // --stamp writes its own session and always runs it headless.
    const bool asked_headless = options.headless;
    const bool stamping = !options.stamp_groups.empty();
    options.headless = options.headless || stamping || !display_available();
    if (options.headless && line.window_option) {
        return bad_usage(std::string(line.window_option) +
                         ": window only, and there is no display for the window: set DISPLAY "
                         "(or WAYLAND_DISPLAY), or leave it out to run headless");
    }

    if (options.headless && !stamping && options.script.empty()) {
        return bad_usage(asked_headless ? "--headless requires --script FILE or --stamp"
                                        : "there is no display for the window: set DISPLAY "
                                          "(or WAYLAND_DISPLAY), or run headless with "
                                          "--script FILE or --stamp");
    }
    try {
        // An output written to standard output leaves it to that output.
        std::ostream& dos_text = writes_standard_output(options) ? std::cerr : std::cout;
        return run_session(options, program, dos_text, std::cerr);
    } catch (const InputError& error) {
        return bad_usage(error.message());
    } catch (const std::exception& error) {
        std::cerr << "mojistamp: " << printable(error.what()) << "\n";
        return EXIT_HOST_FAILURE;
    }
}

} // namespace host
