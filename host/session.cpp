#include "host/session.h"

#include "host/base/close_signals.h"
#include "host/base/environment.h"
#include "host/base/error.h"
#include "host/base/message_text.h"
#include "host/image/font_rom.h"
#include "host/image/picture.h"
#include "host/output/dos_output.h"
#include "host/output/dumps.h"
#include "host/script/closing.h"
#include "host/script/recorder.h"
#include "host/script/script_runner.h"
#include "host/script/stamp_notes.h"
#include "host/window/saved_picture.h"
#include "host/window/window_host.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace host {
namespace {

// The end-of-run outputs and the recording, each written even when one
// before it could not be, so that a file that fails loses nothing else;
// each failure is said. Whether all were written.
bool write_end_outputs(const Options& options, const std::optional<std::string>& recording,
                       const pc98::HostDoor& door, std::ostream& err) {
    bool all_written = true;
    const auto attempt = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const HostError& error) {
            err << "mojistamp: " << printable(error.what()) << "\n";
            all_written = false;
        }
    };
    const std::pair<const std::string&, Output> outputs[] = {
        {options.out, ends_in(options.out, "mag") ? Output::MAG : Output::PICTURE},
        {options.dump_planes, Output::PLANES},
        {options.dump_text, Output::TEXT},
        {options.dump_palette, Output::PALETTE},
    };
    for (const auto& output : outputs) {
        if (!output.first.empty()) {
            attempt([&] { write_output(output.second, output.first, door); });
        }
    }
    if (recording) {
        attempt([&] {
            write_output_file(options.record, Bytes(recording->begin(), recording->end()));
        });
    }
    return all_written;
}

// The outputs written when the run ends, by the options that name them.
std::vector<std::pair<const char*, const std::string*>> end_outputs(const Options& options) {
    std::vector<std::pair<const char*, const std::string*>> outputs;
    for (const auto& [option, path] :
         {std::pair{"--out", &options.out}, std::pair{"--dump-planes", &options.dump_planes},
          std::pair{"--dump-text", &options.dump_text},
          std::pair{"--dump-palette", &options.dump_palette},
          std::pair{"--record", &options.record}}) {
        if (!path->empty()) {
            outputs.emplace_back(option, path);
        }
    }
    return outputs;
}

// Two outputs in one file would leave only the one written last. A script
// may write a file of its own again (the latest is kept, as it asks), but
// no end-of-run output may take a file the script or another option writes.
void check_outputs_apart(const Options& options, const std::optional<Script>& script) {
    const auto outputs = end_outputs(options);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (same_output_file(*outputs[i].second, *outputs[j].second)) {
                throw InputError(outputs[i].first, 0,
                                 std::string("names the same file as ") + outputs[j].first);
            }
        }
    }
    if (!script) {
        return;
    }
    for (const Command& command : script->commands) {
        for (const auto& [option, path] : outputs) {
            if (!command.file.empty() && same_output_file(command.file, *path)) {
                throw InputError(script->name, command.line,
                                 command.file + ": the same file as " + option + " writes");
            }
        }
    }
}

// A script's outputs are files (standard output takes one output of the
// options), each checked as the options' are.
void check_script_outputs(const Script& script) {
    for (const Command& command : script.commands) {
        if (command.file.empty()) {
            continue;
        }
        if (command.file == STANDARD_STREAM) {
            throw InputError(script.name, command.line,
                             "- is no file: a script's outputs are files (./- for one named -), "
                             "standard output is for the options' outputs");
        }
        try {
            check_output_path(command.file);
        } catch (const InputError& error) {
            throw InputError(script.name, command.line, error.message());
        }
    }
}

// Whether an output may go where the user named, found before the machine
// starts so that a long run is never lost at its end: a session recorded
// by hand cannot be made again. --out names a PNG or a MAG, unless it goes
// to standard output, a device or a pipe (which take the PNG).
void check_outputs(const Options& options, const std::optional<Script>& script) {
    if (!options.out.empty() && options.out != STANDARD_STREAM) {
        check_output_path(options.out);
        if (!is_special_file(options.out) && !ends_in(options.out, "png") &&
            !ends_in(options.out, "mag")) {
            throw InputError(options.out, 0,
                             "--out writes a PNG or a MAG; give a name ending in .png or .mag");
        }
    }
    for (const std::string* dump :
         {&options.dump_planes, &options.dump_text, &options.dump_palette}) {
        if (!dump->empty() && *dump != STANDARD_STREAM) {
            check_output_path(*dump);
        }
    }
    if (!options.record.empty()) {
        check_output_path(options.record);
    }
    if (script) {
        check_script_outputs(*script);
    }
    check_outputs_apart(options, script);
}

bool writes_files(const Script& script) {
    return std::any_of(script.commands.begin(), script.commands.end(),
                       [](const Command& command) { return !command.file.empty(); });
}

std::vector<StampRequest> all_stamps(const std::vector<StampGroup>& groups) {
    std::vector<StampRequest> stamps;
    for (const StampGroup& group : groups) {
        stamps.insert(stamps.end(), group.stamps.begin(), group.stamps.end());
    }
    return stamps;
}

// A style on the picture as it landed: each colour given by name or #RGB
// becomes the palette's nearest entry, said once when it is not exact.
StampChoice stamp_choice(const StyleOptions& style, const Picture& picture,
                         std::vector<std::string>& notes) {
    const auto index = [&](const char* option, const ColourOption& colour) {
        const PaletteChoice choice = palette_choice(colour, picture.palette);
        const std::string note = std::string(option) + ": " + choice.note;
        if (!choice.note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
        }
        return choice.index;
    };
    StampChoice choice;
    choice.color = index("--color", style.color);
    choice.width = style.width;
    choice.height = style.height;
    choice.bold = style.bold;
    if (style.shadow) {
        choice.shadow = index("--shadow", *style.shadow);
    }
    return choice;
}

// The session of each group of --stamp options: one run of the program.
std::vector<Script> stamp_sessions(const std::vector<StampGroup>& groups, const Picture& picture,
                                   std::ostream& err) {
    std::vector<Script> sessions;
    std::vector<std::string> notes;
    for (const StampGroup& group : groups) {
        sessions.push_back(stamp_session(group.stamps, stamp_choice(group.style, picture, notes)));
    }
    for (const std::string& note : notes) {
        err << "mojistamp: " << note << "\n";
    }
    return sessions;
}

// How the program's run on the machine ended, whoever played it.
struct SessionEnd {
    pc98::RunEnd end;
    std::string stop_message; // why the host powered the machine off
    std::optional<std::string> recording;
    bool asked_to_end = false; // the host asked the program to end
};

// A first SIGINT, SIGTERM or SIGHUP asks the program to end by its own
// road and the script goes no further; a second switches the machine off.
// The wait hook hears the idle points too, so that a signal is seen while
// the program waits through a long stretch of a script's `wait`.
SessionEnd play_headless(pc98::HostDoor& door, const Program& program, ScriptRunner& runner,
                         const CloseSignals& signals) {
    Closing closing(door, nullptr);
    std::string stop_message;
    door.set_wait_hook(
        [&](const pc98::WaitPoint& point) {
            if (signals.count() > 1) {
                stop_message = "asked twice to stop; the machine was switched off";
                door.power_off(EXIT_STILL_RUNNING);
            }
            if (signals.count() > 0 && !closing.started()) {
                closing.start();
            }
            if (closing.started()) {
                closing.wake();
            } else if (!point.idle && runner.due(point.now)) {
                runner.wake();
            }
        },
        true);
    runner.begin();
    const pc98::RunEnd end = door.run(program.load, program.entry);
    for (const std::string* message : {&closing.stop_message(), &runner.stop_message()}) {
        if (stop_message.empty()) {
            stop_message = *message;
        }
    }
    return {end, stop_message, std::nullopt, closing.started()};
}

// What the run leaves once the program has ended or been switched off:
// the host's word on how it ended, the end-of-run outputs, the recording.
// Returns the exit status.
int finish_session(const Options& options, const std::optional<Script>& script,
                   const ScriptRunner* runner, const SessionEnd& session,
                   const pc98::HostDoor& door, std::ostream& err) {
    const pc98::RunEnd& end = session.end;
    if (end.ended && session.asked_to_end) {
        err << "mojistamp: asked to stop; the program ended by its own road\n";
    }
    if (end.ended && script) {
        const std::size_t skipped = script->commands.size() - runner->started();
        if (skipped > 0) {
            err << "mojistamp: the program ended; " << skipped << " script command"
                << (skipped == 1 ? "" : "s") << " not run\n";
        }
    } else if (!end.ended || !session.stop_message.empty()) {
        err << "mojistamp: " << printable(session.stop_message) << "\n";
        if (end.status == EXIT_HOST_FAILURE) {
            return end.status;
        }
    }
    return write_end_outputs(options, session.recording, door, err) ? end.status
                                                                    : EXIT_HOST_FAILURE;
}

// The --stamp runs, one a style, each on the picture the run before left,
// as a person starts the program again: the planes, the palette registers
// and the palette keeper's block stay as they are, and the program is
// loaded afresh. A run that ends before its last text was typed stamps
// less than was asked, and the runs end there; so do they after a signal,
// even one that came as a run had just ended.
SessionEnd play_stamp_runs(pc98::HostDoor& door, const Program& program,
                           const std::vector<Script>& sessions, std::int64_t timeout_ms,
                           const CloseSignals& signals) {
    std::deque<ScriptRunner> runners;
    SessionEnd session;
    for (const Script& stamps : sessions) {
        // A run ends as the Return of its empty line goes down; the person
        // lets go of it before starting the program again, or it would
        // repeat into the next run's line editor and end that run at once.
        if (!runners.empty()) {
            door.key_up(pc98::SCAN_RETURN);
        }
        ScriptRunner& runner = runners.emplace_back(door, stamps, timeout_ms * pc98::NS_PER_MS);
        session = play_headless(door, program, runner, signals);
        // A run switched off, or one asked to stop, is the last.
        if (!session.end.ended || session.asked_to_end) {
            break;
        }
        if (runner.started() < stamps.commands.size()) {
            session.end.status = EXIT_STILL_RUNNING;
            session.stop_message = "the program ended before the last --stamp was typed";
            break;
        }
        if (signals.count() > 0) {
            session.asked_to_end = true;
            break;
        }
    }
    return session;
}

} // namespace

// The recording's own name is left out, so that a replay recorded again is
// the same text.
std::vector<std::string> recording_notes(const Options& options) {
    std::string picture = "the built-in one";
    std::string replayed;
    if (!options.picture.empty()) {
        picture = options.picture == STANDARD_STREAM ? "read from standard input"
                                                     : shell_word(options.picture);
        replayed += " --picture " + shell_word(options.picture);
    }
    std::string changes;
    if (options.no_mouse) {
        changes += " --no-mouse";
    }
    if (options.no_palette_keeper) {
        changes += " --no-palette-keeper";
    }
    if (!options.font_rom.empty()) {
        changes += " --font-rom " + shell_word(options.font_rom);
    }
    replayed += changes;
    return {
        "Picture: " + picture,
        "Options that change the run: " + (changes.empty() ? "none" : changes.substr(1)),
        "Replay: mojistamp --headless --script <this script>" + replayed + " --out again.png",
    };
}

namespace {

// The window opens before the program starts, so that a desktop that
// refuses it ends the run before anything has happened. Without --out the
// picture is kept all the same (saved_picture.h), and when the program has
// ended the window stays on the finished screen until the person is done
// with it.
int play_in_window(Options options, pc98::HostDoor& door, const Program& program,
                   const std::optional<Script>& script, ScriptRunner* runner,
                   const CloseSignals& signals, const std::function<void()>& program_done,
                   std::ostream& err) {
    Window window(options.scale, options.fullscreen);
    std::optional<Recorder> recorder;
    if (!options.record.empty()) {
        recorder.emplace(door.now(), recording_notes(options));
    }
    Recorder* record = recorder ? &*recorder : nullptr;
    if (runner) {
        runner->record_to(record);
    }
    WindowHost host(door, window, options.keys_by_position ? KeyMode::POSITION : KeyMode::CHARACTER,
                    runner, record, signals);
    host.start();
    const pc98::RunEnd end = door.run(program.load, program.entry);
    program_done();
    const std::string& runner_message = runner ? runner->stop_message() : host.stop_message();
    const SessionEnd session{end, runner_message.empty() ? host.stop_message() : runner_message,
                             recorder ? std::optional(recorder->text()) : std::nullopt};
    if (options.out.empty()) {
        options.out = saved_picture_path(options.picture, std::time(nullptr)).string();
    }
    const int status = finish_session(options, script, runner, session, door, err);
    if (status == EXIT_HOST_FAILURE) {
        return status;
    }
    const std::string kept = options.out == STANDARD_STREAM ? "standard output" : options.out;
    err << "mojistamp: the picture is in " << kept << "\n";
    if (end.ended && status == 0 && !host.display_lost()) {
        host.linger("the program ended; the picture is in " + kept + " (any key closes)");
    }
    return status;
}

} // namespace

int run_session(const Options& options, const Program& program, std::ostream& out,
                std::ostream& err) {
    const CloseSignals signals;
    std::optional<Script> script;
    if (!options.script.empty()) {
        script = load_script(options.script);
    }
    check_outputs(options, script);
    pc98::MachineConfig config;
    config.font_rom = options.font_rom.empty()
                          ? builtin_font_rom_in_place()
                          : pc98::FontRomImage(load_font_rom(options.font_rom));
    config.mouse_present = !options.no_mouse;
    config.idle_skipping = idle_skipping_wanted();
    const Picture picture =
        options.picture.empty() ? default_picture() : load_picture(options.picture, err);
    const std::vector<Script> stamp_runs = stamp_sessions(options.stamp_groups, picture, err);

    pc98::HostDoor door(std::move(config));
    install_picture(door, picture);
    if (!options.no_palette_keeper) {
        door.set_palette_keeper(picture.palette);
    }
    DosOutput dos_output(out);
    door.set_dos_output(
        [&dos_output](int handle, std::string_view bytes) { dos_output.write(handle, bytes); });
    for (const std::string& note : stamp_notes(all_stamps(options.stamp_groups), door)) {
        err << "mojistamp: " << note << "\n";
    }
    if (options.headless && script && !keeps_outputs(options) && !writes_files(*script)) {
        err << "mojistamp: nothing is kept: give --out FILE, or a --dump option, to keep what "
               "the run leaves\n";
    }

    // In the window the person carries on after the script: no timeout.
    std::optional<ScriptRunner> runner;
    if (script) {
        runner.emplace(door, *script,
                       options.headless ? std::optional(options.timeout_ms * pc98::NS_PER_MS)
                                        : std::nullopt);
    }
    if (!options.headless) {
        return play_in_window(
            options, door, program, script, runner ? &*runner : nullptr, signals,
            [&dos_output] { dos_output.finish(); }, err);
    }
    const SessionEnd session = stamp_runs.empty() ? play_headless(door, program, *runner, signals)
                                                  : play_stamp_runs(door, program, stamp_runs,
                                                                    options.timeout_ms, signals);
    dos_output.finish();
    return finish_session(options, script, runner ? &*runner : nullptr, session, door, err);
}

bool keeps_outputs(const Options& options) {
    return !options.out.empty() || !options.dump_planes.empty() || !options.dump_text.empty() ||
           !options.dump_palette.empty();
}

int run_headless(Options options, const Program& program, std::ostream& out, std::ostream& err) {
    options.headless = true;
    return run_session(options, program, out, err);
}

} // namespace host
