#include "host/session.h"

#include "host/dos_output.h"
#include "host/dumps.h"
#include "host/error.h"
#include "host/font_rom.h"
#include "host/picture.h"
#include "host/script_runner.h"

#include <cctype>
#include <utility>

namespace host {
namespace {

bool ends_in_png(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == "png";
}

// Whether an output may go where the user named, found before the machine
// starts so that a long run is never lost at its end. --out names a PNG,
// unless it goes to standard output, a device or a pipe.
void check_outputs(const Options& options, const Script& script) {
    if (!options.out.empty() && options.out != STANDARD_STREAM) {
        check_output_path(options.out);
        if (!is_special_file(options.out) && !ends_in_png(options.out)) {
            throw InputError(options.out, 0, "--out writes a PNG; give a name ending in .png");
        }
    }
    for (const std::string* dump :
         {&options.dump_planes, &options.dump_text, &options.dump_palette}) {
        if (!dump->empty()) {
            check_output_path(*dump);
        }
    }
    for (const Command& command : script.commands) {
        if (command.file.empty()) {
            continue;
        }
        try {
            check_output_path(command.file);
        } catch (const InputError& error) {
            throw InputError(script.name, command.line, error.message());
        }
    }
}

void write_outputs(const Options& options, const pc98::HostDoor& door) {
    const std::pair<const std::string&, Output> outputs[] = {
        {options.out, Output::PICTURE},
        {options.dump_planes, Output::PLANES},
        {options.dump_text, Output::TEXT},
        {options.dump_palette, Output::PALETTE},
    };
    for (const auto& [path, output] : outputs) {
        if (!path.empty()) {
            write_output(output, path, door);
        }
    }
}

} // namespace

int run_headless(const Options& options, const Program& program, std::ostream& out,
                 std::ostream& err) {
    const Script script = options.stamps.empty() ? load_script(options.script)
                                                 : stamp_session(options.stamps, options.style);
    check_outputs(options, script);
    pc98::MachineConfig config;
    config.font_rom = options.font_rom.empty() ? build_font_rom() : load_font_rom(options.font_rom);
    config.mouse_present = !options.no_mouse;
    const Picture picture =
        options.picture.empty() ? default_picture() : load_picture(options.picture, err);

    pc98::Machine machine(std::move(config));
    pc98::HostDoor door(machine);
    install_picture(door, picture);
    if (!options.no_palette_keeper) {
        door.set_palette_keeper(picture.palette);
    }
    DosOutput dos_output(out);
    door.set_dos_output(
        [&dos_output](int handle, std::string_view bytes) { dos_output.write(handle, bytes); });

    ScriptRunner runner(door, script, options.timeout_ms * pc98::NS_PER_MS);
    runner.start();
    const pc98::RunEnd end = door.run(program.load, program.entry);
    dos_output.finish();

    if (end.ended) {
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
    write_outputs(options, door);
    return end.status;
}

} // namespace host
