// The page's side of the module: the runs of the program one after another
// on the page's machine, and the calls the page's script makes into it.
//
// A run starts on the built-in picture, on a picture the person opened, or
// on the picture the run before left. The person ends a run as the program
// ends it (an empty line, ESC on the panel), or by saving, which asks the
// program to end by its own road first, so that the picture saved is the
// one the program leaves with its own colours and the session saved
// replays to it. Opening a picture, or the demo, switches the run off and
// starts another.
#include "driver/driver.h"
#include "host/base/error.h"
#include "host/base/file_io.h"
#include "host/image/font_rom.h"
#include "host/image/own_readers.h"
#include "host/image/picture.h"
#include "host/output/dos_output.h"
#include "host/output/dumps.h"
#include "host/script/recorder.h"
#include "host/script/script.h"
#include "host/script/script_runner.h"
#include "web/browser.h"
#include "web/page_events.h"
#include "web/page_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

namespace web {
namespace {

// What the next run starts from.
struct Start {
    host::Picture picture;
    std::string name;                   // the picture as a recording names it; empty: built in
    std::optional<host::Script> script; // played first (the demo)
    std::string notes;                  // what the fitting and quantising did
};

// The name of the picture a run left, for the run after it.
constexpr const char* LEFT_BY_LAST_RUN = "\n";

pc98::MachineConfig page_machine() {
    pc98::MachineConfig config;
    config.font_rom = host::builtin_font_rom_in_place();
    return config;
}

std::vector<std::string> recording_notes(const Start& start) {
    std::string picture = "the built-in one";
    std::string replayed;
    if (start.name == LEFT_BY_LAST_RUN) {
        picture = "the one the run before this one left on the page (Save picture keeps it)";
        replayed = " --picture PICTURE.png";
    } else if (!start.name.empty()) {
        picture = host::shell_word(start.name);
        replayed = " --picture " + picture;
    }
    return {
        "Picture: " + picture,
        "Options that change the run: none",
        "Replay: mojistamp --headless --script <this script>" + replayed + " --out again.png",
    };
}

PageEvents events;

// One run of the program on a machine of its own, the person at the page.
struct Run {
    explicit Run(const Start& start)
        : door(page_machine()),
          recorder(door.now(), recording_notes(start), "A session recorded on the mojistamp page."),
          script(start.script),
          runner(script ? std::make_unique<host::ScriptRunner>(door, *script, std::nullopt)
                        : nullptr),
          host(door, events, runner.get(), recorder) {
        host::install_picture(door, start.picture);
        door.set_palette_keeper(start.picture.palette);
        door.set_dos_output(
            [this](int handle, std::string_view bytes) { dos_output.write(handle, bytes); });
    }

    pc98::HostDoor door;
    host::Recorder recorder;
    std::optional<host::Script> script;
    std::unique_ptr<host::ScriptRunner> runner;
    PageHost host;
    std::ostringstream dos_text;
    host::DosOutput dos_output{dos_text};
    bool ended = false;
};

std::optional<Start> next_start;
Run* current = nullptr;
bool free_running = false;

// The pictures the page saves, each offered once the program has ended
// when it is wanted: the 4-bit PNG and the MAG the command's --out writes.
struct PictureSave {
    const char* kind; // as the page's script asks for it, and the file's extension
    host::Output output;
    const char* type;
    bool wanted = false;
};
std::array<PictureSave, 2> picture_saves{{
    {"png", host::Output::PICTURE, "image/png"},
    {"mag", host::Output::MAG, "application/octet-stream"},
}};
bool session_wanted = false;

host::Bytes picture_png(const pc98::HostDoor& door) {
    return host::output_bytes(host::Output::PICTURE, door);
}

void offer_saves(Run& run) {
    for (PictureSave& save : picture_saves) {
        if (save.wanted) {
            const host::Bytes bytes = host::output_bytes(save.output, run.door);
            offer_file(std::string("mojistamp.") + save.kind, save.type, bytes.data(),
                       bytes.size());
            save.wanted = false;
        }
    }
    if (session_wanted) {
        const std::string text = run.recorder.text();
        offer_file("mojistamp.script", "text/plain",
                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    session_wanted = false;
}

// After the program has ended the page stays on the finished screen until
// the person presses a key or clicks it, when the program runs again on
// the picture it left, or opens another picture.
Start wait_after_end(Run& run) {
    for (;;) {
        while (!events.empty()) {
            const PageEvent event = std::move(events.front());
            events.pop_front();
            const bool again =
                (event.kind == PageEvent::Kind::KEY || event.kind == PageEvent::Kind::BUTTON) &&
                event.down;
            if (event.kind == PageEvent::Kind::NEW_RUN || again) {
                if (next_start) {
                    Start start = std::move(*next_start);
                    next_start.reset();
                    return start;
                }
                if (again) {
                    return {host::screen_picture(run.door), LEFT_BY_LAST_RUN, std::nullopt, ""};
                }
            }
        }
        sleep_for(60'000);
    }
}

// One run after another, for as long as the page is open.
void play_runs() {
    Start start{host::default_picture(), "", std::nullopt, ""};
    for (;;) {
        Run run(start);
        current = &run;
        run.host.run_free(free_running);
        run.host.start();
        const std::string shown = start.name.empty()               ? "the built-in picture"
                                  : start.name == LEFT_BY_LAST_RUN ? "the picture the last run left"
                                                                   : start.name;
        say(start.notes + "running on " + shown +
            ": choose a style on the panel, then type, point and press Return");
        const pc98::RunEnd end = run.door.run(program_load, program_main);
        run.dos_output.finish();
        run.ended = true;
        if (run.host.ended_for_new_run() && next_start) {
            start = std::move(*next_start);
            next_start.reset();
            continue;
        }
        run.host.show();
        show_dos_output(run.dos_text.str());
        std::string status = end.ended ? "the program ended" : run.host.stop_message();
        say(status + "; save the picture or the session, or press a key or click the screen "
                     "to run the program again on this picture");
        offer_saves(run);
        start = wait_after_end(run);
        current = nullptr;
    }
}

void push(PageEvent event) {
    events.push_back(std::move(event));
}

// The next run starts on `picture`, opened from the file `name`; what its
// fitting and quantising did is said when it starts.
void open_picture(host::Picture picture, const std::string& name, const std::string& notes) {
    std::string said = notes;
    std::replace(said.begin(), said.end(), '\n', ' ');
    next_start = Start{std::move(picture), name, std::nullopt, said};
    push(PageEvent(PageEvent::Kind::NEW_RUN));
}

// The file the page's script is handing over.
host::Bytes opened_file;

// A run that a script plays at machine speed, for the tests: what the
// command's headless run does, on the same machine.
struct Headless {
    std::optional<pc98::HostDoor> door;
    std::optional<host::Script> script;
    host::Bytes output;
};
Headless headless;

} // namespace
} // namespace web

using web::PageEvent;

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_main() {
    web::play_runs();
}

EMSCRIPTEN_KEEPALIVE void page_key(const char* code, const char* text, int down, int num_lock,
                                   int modified) {
    PageEvent event{PageEvent::Kind::KEY};
    event.code = code;
    event.text = text;
    event.down = down != 0;
    event.num_lock = num_lock != 0;
    event.modified = modified != 0;
    web::push(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void page_text(const char* text) {
    PageEvent event{PageEvent::Kind::TEXT};
    event.text = text;
    web::push(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void page_pointer(int x, int y) {
    PageEvent event{PageEvent::Kind::POINTER};
    event.x = x;
    event.y = y;
    web::push(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void page_button(int right, int down) {
    PageEvent event{PageEvent::Kind::BUTTON};
    event.down = down != 0;
    event.right = right != 0;
    web::push(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void page_blur() {
    web::push(PageEvent(PageEvent::Kind::BLUR));
}

// Saving asks the program to end by its own road first; what is asked for
// is offered when it has. `picture` is the kind of picture file ("png",
// "mag") or empty for none.
EMSCRIPTEN_KEEPALIVE void page_save(const char* picture, int session) {
    for (web::PictureSave& save : web::picture_saves) {
        save.wanted |= std::string_view(picture) == save.kind;
    }
    web::session_wanted |= session != 0;
    if (web::current && web::current->ended) {
        web::offer_saves(*web::current);
    } else {
        web::push(PageEvent(PageEvent::Kind::END_RUN));
    }
}

// A decoded picture file: `palette` holds `entries` RGB triples and
// `pixels` one index a pixel, or with no entries RGB triples. It lands as
// the command lands it, and a new run starts on it.
EMSCRIPTEN_KEEPALIVE void page_open_picture(const char* name, int width, int height,
                                            const std::uint8_t* palette, int entries,
                                            const std::uint8_t* pixels) {
    host::Image image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < entries; ++i) {
        image.palette.push_back({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
    }
    const std::size_t count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (entries ? 1 : 3);
    image.pixels.assign(pixels, pixels + count);
    std::ostringstream notes;
    host::Picture picture = host::picture_from_image(image, name, notes);
    web::open_picture(std::move(picture), name, notes.str());
}

// Room in the module for a picture file of `size` bytes, which the page's
// script fills before it calls page_open_file.
EMSCRIPTEN_KEEPALIVE std::uint8_t* page_file_room(int size) {
    web::opened_file.assign(static_cast<std::size_t>(size), 0);
    return web::opened_file.data();
}

// The picture file in the room, when it is of a kind the host reads itself
// (GIF, BMP, PCX, MAG, TGA), read and landed as the command reads and
// lands it, and a new run started on it. Returns 0 when it was, 1 for a
// file of another kind, left to the page's script, and 2 for a file
// refused, with the command's words on the status line.
EMSCRIPTEN_KEEPALIVE int page_open_file(const char* name) {
    const host::Bytes file = std::move(web::opened_file);
    web::opened_file = {};
    const host::PictureReader reader = host::own_reader(file);
    if (!reader) {
        return 1;
    }
    std::ostringstream notes;
    try {
        host::Picture picture = host::picture_from_reader(reader, file, name, notes);
        web::open_picture(std::move(picture), name, notes.str());
    } catch (const host::InputError& error) {
        web::say(error.message());
        return 2;
    }
    return 0;
}

// The demo session plays in real time on the built-in picture; the person
// carries on when it is done. Returns 0, or 2 when the script is refused.
EMSCRIPTEN_KEEPALIVE int page_play_demo(const char* text) {
    try {
        web::next_start =
            web::Start{host::default_picture(), "", host::parse_script(text, "demo.script"), ""};
    } catch (const host::InputError& error) {
        web::say(error.message());
        return 2;
    }
    web::push(PageEvent(PageEvent::Kind::NEW_RUN));
    return 0;
}

EMSCRIPTEN_KEEPALIVE void page_run_free(int free) {
    web::free_running = free != 0;
    if (web::current) {
        web::current->host.run_free(web::free_running);
    }
}

// The machine time of the run on the page, in milliseconds.
EMSCRIPTEN_KEEPALIVE double page_machine_ms() {
    return web::current ? static_cast<double>(web::current->door.now()) / pc98::NS_PER_MS : 0;
}

// A headless run of `text` on the picture last opened (or the built-in
// one), at machine speed. Returns the exit status as the command's: 0 when
// the program ended, 3 when it was still running, 2 for a refused script.
EMSCRIPTEN_KEEPALIVE int page_headless_run(const char* text) {
    auto& run = web::headless;
    const web::Start start = web::next_start
                                 ? *web::next_start
                                 : web::Start{host::default_picture(), "", std::nullopt, ""};
    try {
        run.script = host::parse_script(text, "script");
    } catch (const host::InputError& error) {
        web::say(error.message());
        return 2;
    }
    run.door.reset();
    run.door.emplace(web::page_machine());
    host::install_picture(*run.door, start.picture);
    run.door->set_palette_keeper(start.picture.palette);
    host::ScriptRunner runner(*run.door, *run.script, 60'000 * pc98::NS_PER_MS);
    runner.start();
    return run.door->run(program_load, program_main).status;
}

// What the last headless run left: 0 the planes, 1 text VRAM, 2 the
// palette, 3 the picture as --out writes it. Its size is at
// page_output_size().
EMSCRIPTEN_KEEPALIVE const std::uint8_t* page_headless_output(int kind) {
    auto& run = web::headless;
    switch (kind) {
    case 0: run.output = host::dump_planes(*run.door); break;
    case 1: run.output = host::dump_text(*run.door); break;
    case 2: run.output = host::dump_palette(*run.door); break;
    default: run.output = web::picture_png(*run.door); break;
    }
    return run.output.data();
}

EMSCRIPTEN_KEEPALIVE int page_output_size() {
    return static_cast<int>(web::headless.output.size());
}

} // extern "C"
