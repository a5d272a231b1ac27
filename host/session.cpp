#include "host/session.h"

#include "host/dos_output.h"
#include "host/dumps.h"
#include "host/error.h"
#include "host/font_rom.h"
#include "host/palette_keeper.h"
#include "host/picture.h"
#include "host/script_runner.h"
#include "machine/attach.h"

#include <memory>

namespace host {
namespace {

struct RunEnd {
    int status = 0;
    bool program_ended = false;
};

RunEnd run_program(pc98::Machine& machine, const Program& program, ScriptRunner& runner) {
    pc98::Attach attach(machine);
    program.load();
    runner.start();
    try {
        return {program.entry(), true};
    } catch (const pc98::PowerOff& power_off) {
        return {power_off.status, false};
    }
}

void write_outputs(const Options& options, const pc98::Machine& machine) {
    if (!options.out.empty()) {
        write_file_atomically(options.out, encode_picture_png(screen_picture(machine)));
    }
    if (!options.dump_planes.empty()) {
        write_file_atomically(options.dump_planes, dump_planes(machine));
    }
    if (!options.dump_text.empty()) {
        write_file_atomically(options.dump_text, dump_text(machine));
    }
    if (!options.dump_palette.empty()) {
        write_file_atomically(options.dump_palette, dump_palette(machine));
    }
}

} // namespace

int run_headless(const Options& options, const Program& program, std::ostream& out,
                 std::ostream& err) {
    const Script script = options.stamps.empty() ? load_script(options.script)
                                                 : stamp_session(options.stamps, options.style);
    pc98::MachineConfig config;
    config.font_rom = options.font_rom.empty() ? build_font_rom() : load_font_rom(options.font_rom);
    config.mouse_present = !options.no_mouse;
    const Picture picture =
        options.picture.empty() ? default_picture() : load_picture(options.picture, err);

    auto machine = std::make_unique<pc98::Machine>(std::move(config));
    install_picture(*machine, picture);
    if (!options.no_palette_keeper) {
        install_palette_keeper(*machine, picture);
    }
    DosOutput dos_output(out);
    machine->dos().set_output(
        [&dos_output](int handle, std::string_view bytes) { dos_output.write(handle, bytes); });

    ScriptRunner runner(*machine, script, options.timeout_ms * pc98::NS_PER_MS);
    const RunEnd end = run_program(*machine, program, runner);
    dos_output.finish();

    if (end.program_ended) {
        const std::size_t skipped = script.commands.size() - runner.started();
        if (skipped > 0 && !options.stamps.empty()) {
            err << "mojistamp: the program ended before the last --stamp was typed\n";
        } else if (skipped > 0) {
            err << "mojistamp: the program ended; " << skipped << " script command"
                << (skipped == 1 ? "" : "s") << " not run\n";
        }
    } else {
        err << "mojistamp: " << runner.stop_message() << "\n";
        if (end.status == EXIT_HOST_FAILURE) {
            return end.status;
        }
    }
    write_outputs(options, *machine);
    return end.status;
}

} // namespace host
