#include "host/cli.h"

#include "host/error.h"
#include "host/keys.h"
#include "host/script.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

namespace host {
namespace {

constexpr const char* DESCRIPTION =
    "mojistamp boots an emulated PC-9801 with a picture on its 640 x 400, 16-colour graphics "
    "screen, runs the text-stamping program on it, and hands the picture back.";

constexpr const char* SCRIPT_HELP =
    R"(Script commands (one a line, # comments, times in ms of machine time):
  wait MS                 let MS ms pass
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
Files named in a script are taken relative to the current folder.
)";

constexpr const char* EXIT_HELP = R"(
Exit status: 0 the program ended; 2 bad usage or a bad input file; 3 the program
was still running when the script and the timeout ran out (or the script's
expect-ended found it running); 1 any other failure.
)";

bool display_available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void describe_options(CLI::App& app, Options& options) {
    app.add_option("--picture", options.picture,
                   "The picture on the graphics screen when the program starts (PNG, JPEG, BMP, "
                   "GIF, TIFF, WebP, TGA, PCX; - reads standard input). Default: a built-in "
                   "picture")
        ->option_text("FILE");
    app.add_option("--out", options.out,
                   "When the run ends, write the graphics screen as a 640 x 400 4-bit indexed PNG "
                   "(a name ending in .png; - writes standard output)")
        ->option_text("FILE");
    app.add_option("--script", options.script, "Drive the keyboard and mouse from this script")
        ->option_text("FILE");
    app.add_flag("--headless", options.headless,
                 "No window: machine time runs as fast as it can. Implied when there is no "
                 "display. Requires --script");
    app.add_option("--timeout", options.timeout_ms,
                   "Machine time allowed after the script's last command before the run fails "
                   "(default 60000)")
        ->option_text("MS")
        ->check(CLI::Range(std::int64_t{0}, MAX_SCRIPT_MS));
    app.add_flag("--no-mouse", options.no_mouse, "The bus-mouse interface is absent");
    app.add_flag("--no-palette-keeper", options.no_palette_keeper,
                 "Leave no resident palette block (\"vorex grb\") below A000h");
    app.add_option("--font-rom", options.font_rom,
                   "A 288,768-byte character-generator ROM image instead of the built-in one")
        ->option_text("FILE");
    app.add_option("--dump-planes", options.dump_planes,
                   "At the end of the run, the same as the script command")
        ->option_text("FILE");
    app.add_option("--dump-text", options.dump_text,
                   "At the end of the run, the same as the script command")
        ->option_text("FILE");
    app.add_option("--dump-palette", options.dump_palette,
                   "At the end of the run, the same as the script command")
        ->option_text("FILE");
    app.add_option("--scale", options.scale, "Window only: the integer scale of the window")
        ->option_text("N")
        ->check(CLI::PositiveNumber);
    app.add_flag("--fullscreen", options.fullscreen, "Window only: full screen");
}

int bad_usage(const std::string& message) {
    std::cerr << "mojistamp: " << message << "\n";
    return EXIT_BAD_INPUT;
}

} // namespace

int mojistamp_main(int argc, char** argv, const Program& program) {
    Options options;
    CLI::App app(DESCRIPTION, "mojistamp");
    app.set_version_flag("--version", std::string("mojistamp ") + MOJISTAMP_VERSION);
    app.footer(std::string("\n") + SCRIPT_HELP + "\n" + key_names_help() + EXIT_HELP);
    describe_options(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return bad_usage(e.what());
    }

    if (!options.headless && display_available()) {
        return bad_usage("the window is not built yet; run with --headless --script FILE");
    }
    if (options.script.empty()) {
        return bad_usage(
            options.headless
                ? "--headless requires --script FILE"
                : "there is no display, so the run is headless and needs --script FILE");
    }
    try {
        return run_headless(options, program, std::cout, std::cerr);
    } catch (const InputError& error) {
        return bad_usage(error.message());
    } catch (const std::exception& error) {
        std::cerr << "mojistamp: " << error.what() << "\n";
        return EXIT_HOST_FAILURE;
    }
}

} // namespace host
