// The `mojistamp` command run as a user runs it, on real scripts and files.
#include "driver/driver.h"
#include "host/base/encoding.h"
#include "host/cli.h"
#include "host/image/font_rom.h"
#include "jpeg_fixtures.h"
#include "tests/support/mag_reference.h"
#include "tests/support/picture_check.h"
#include "tests/support/planes.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string text_of(const fs::path& path) {
    const Bytes bytes = fixtures::read_file(path.string());
    return std::string(bytes.begin(), bytes.end());
}

class EndToEnd : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // The command in `dir`, without a display unless `environment` gives one.
    Outcome mojistamp(const std::string& arguments, const std::string& environment = "") {
        const std::string command =
            "cd '" + dir.string() +
            "' && env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions=" +
            LSAN_SUPPRESSIONS + " " + environment + " '" + MOJISTAMP_BINARY + "' " + arguments +
            " > stdout.txt 2> stderr.txt";
        const int raw = std::system(command.c_str());
        Outcome run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = text_of(dir / "stdout.txt");
        run.err = text_of(dir / "stderr.txt");
        fs::remove(dir / "stdout.txt");
        fs::remove(dir / "stderr.txt");
        return run;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The planes as the built-in picture leaves them: without a mouse the
    // program ends before it draws anything.
    Bytes untouched_planes() {
        mojistamp("--no-mouse --dump-planes untouched.bin --stamp 0,0,a");
        return fixtures::read_file((dir / "untouched.bin").string());
    }

    test_support::TempFolder folder{"mojistamp_e2e"};
    const fs::path& dir = folder.path();
};

// A 16-colour indexed picture: diagonal stripes of every index, each colour
// a 4-bit one so that it comes back exactly.
std::vector<std::uint8_t> picture_indices() {
    std::vector<std::uint8_t> indices(640 * 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            indices[y * 640 + x] = static_cast<std::uint8_t>((x / 3 + y / 5) % 16);
        }
    }
    return indices;
}

std::vector<fixtures::Colour> picture_palette() {
    std::vector<fixtures::Colour> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back({static_cast<std::uint8_t>(17 * i),
                           static_cast<std::uint8_t>(17 * (15 - i)),
                           static_cast<std::uint8_t>(17 * ((i * 7) % 16))});
    }
    return palette;
}

TEST_F(EndToEnd, AnIndexedPictureComesBackWithItsIndicesPaletteAndPlanes) {
    fixtures::write_file((dir / "P.png").string(),
                         fixtures::indexed_png(640, 400, picture_indices(), picture_palette(), 4));
    write("S.script", "wait 10\n");
    // Without a mouse the program ends at once, leaving the picture as it
    // found it.
    const Outcome run =
        mojistamp("--headless --no-mouse --script S.script --picture P.png --out O.png "
                  "--dump-planes D.bin");
    ASSERT_EQ(run.status, 0) << run.err;
    // The console's key-line switch before it is taken out, and the
    // message ends its line.
    EXPECT_EQ(run.out, "マウス使用不可\n");

    const fixtures::ReadPng out = fixtures::read_png(fixtures::read_file((dir / "O.png").string()));
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.bit_depth, 4);
    EXPECT_EQ(test_support::index_differences(picture_indices(), out.pixels), "");
    ASSERT_EQ(out.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.palette[i].r, picture_palette()[i].r) << i;
        EXPECT_EQ(out.palette[i].g, picture_palette()[i].g) << i;
        EXPECT_EQ(out.palette[i].b, picture_palette()[i].b) << i;
    }

    // Bit k of each index, bit 7 the leftmost pixel, in the plane at
    // A800h, B000h, B800h, E000h in turn.
    const Bytes planes = fixtures::read_file((dir / "D.bin").string());
    ASSERT_EQ(planes.size(), test_support::PLANE_DUMP_BYTES);
    EXPECT_EQ(
        test_support::index_differences(
            picture_indices(), test_support::pixel_colours(test_support::planes_of_dump(planes))),
        "");
}

TEST_F(EndToEnd, BadInputsAreOneMessageNamingTheFileAndLineAndNothingIsWritten) {
    write("unknown.script", "wait 1\nfly 3\n");
    write("number.script", "# numbers\nwait 1x\n");
    write("good.script", "wait 1\n");
    Bytes png = fixtures::indexed_png(8, 8, Bytes(64, 0), {{0, 0, 0}});
    fixtures::write_file((dir / "corrupt.png").string(), Bytes(png.begin(), png.begin() + 40));
    fixtures::write_file((dir / "rom.bin").string(), Bytes(1000));
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--headless --script unknown.script",
         "mojistamp: unknown.script:2: unknown command \"fly\""},
        {"--headless --script number.script", "mojistamp: number.script:2: bad number \"1x\""},
        {"--headless --script missing.script", "mojistamp: missing.script: cannot open"},
        {"--headless --script good.script --picture missing.png",
         "mojistamp: missing.png: cannot open"},
        {"--headless --script good.script --picture corrupt.png",
         "mojistamp: corrupt.png: cannot decode"},
        {"--headless --script good.script --font-rom rom.bin",
         "mojistamp: rom.bin: a font ROM image is 288768 bytes; this file has 1000"},
        {"--headless --script good.script --timeout -5", "mojistamp: --timeout"},
        {"--headless --script good.script --bogus", "mojistamp: "},
        {"--headless", "mojistamp: --headless requires --script FILE"},
        {"--headless --script good.script --record R.script",
         "mojistamp: --record: window only; not with --headless"},
        {"--stamp 700,0,a", "mojistamp: --stamp: X must be 0 to 639, not \"700\""},
        {"--stamp 0,0,☃", "mojistamp: --stamp: the character \"☃\" has no Shift-JIS code"},
        // A line end from a shell variable.
        {"--stamp \"$(printf '10,10,abc\\ndef')\" --stamp 20,20,x",
         "mojistamp: --stamp: the text holds a control character (code 10, a line end)"},
    };
    for (const Case& c : cases) {
        const Outcome run = mojistamp(std::string(c.arguments) + " --out O.png --dump-text T.bin");
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << " said: " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(files(), (std::vector<std::string>{"corrupt.png", "good.script", "number.script",
                                                     "rom.bin", "unknown.script"}))
            << c.arguments;
    }
}

TEST_F(EndToEnd, EndlessAndOutOfBoundsInputsAreRefusedAtOnce) {
    write("good.script", "wait 1\n");
    write("long.script", "wait 86400001\n");
    write("nul.script", std::string("wait 1\nscreenshot \"a\0b.png\"\n", 27));
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--script good.script --picture /dev/zero", "mojistamp: /dev/zero: larger than 256 MiB"},
        {"--script good.script --font-rom /dev/zero",
         "mojistamp: /dev/zero: larger than 288768 bytes"},
        {"--script /dev/zero", "mojistamp: /dev/zero: larger than 16 MiB"},
        {"--script long.script", "mojistamp: long.script:1: MS must be 0 to 86400000"},
        {"--script good.script --timeout 86400001", "mojistamp: --timeout"},
        {"--script nul.script", "mojistamp: nul.script:2: the line holds a NUL byte\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = mojistamp(std::string("--headless ") + c.arguments + " --out O.png");
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << " said: " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(dir / "O.png")) << c.arguments;
    }
}

TEST_F(EndToEnd, OutputsThatCannotGoWhereTheyAreNamedAreBadUsageBeforeTheRun) {
    write("good.script", "wait 1\n");
    write("later.script", "wait 1\ndump-text missing/T.bin\n");
    write("loop.script", "wait 1\nscreenshot self.png\n");
    write("folder.script", "wait 1\n\ndump-planes folder\n");
    fs::create_directory(dir / "folder");
    fs::create_symlink("self.png", dir / "self.png");
    const std::string too_long = std::string(252, 'n') + ".png";
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--script good.script --out x.jpg", "mojistamp: x.jpg: --out writes a PNG or a MAG"},
        {"--script good.script --out missing/O.png",
         "mojistamp: missing/O.png: the folder missing does not exist"},
        {"--script good.script --out folder", "mojistamp: folder: is a folder"},
        {"--script good.script --out O.png --dump-planes missing/D.bin",
         "mojistamp: missing/D.bin: the folder missing does not exist"},
        {"--script later.script --out O.png",
         "mojistamp: later.script:2: missing/T.bin: the folder missing does not exist"},
        {"--script good.script --out self.png",
         "mojistamp: self.png: a loop of symbolic links, which ends at no file to write\n"},
        {"--script good.script --out O.png --dump-text self.png",
         "mojistamp: self.png: a loop of symbolic links, which ends at no file to write\n"},
        {"--script loop.script --out O.png",
         "mojistamp: loop.script:2: self.png: a loop of symbolic links, which ends at no file to "
         "write\n"},
        {"--script folder.script --out O.png",
         "mojistamp: folder.script:3: folder: is a folder, not a file to write\n"},
        {"--script good.script --out O.png --dump-planes " + too_long,
         "mojistamp: " + too_long + ": the name is too long for a file\n"},
        {"--script good.script --out ''", "mojistamp: --out: the file name is empty\n"},
        {"--script good.script --out O.png --dump-palette=",
         "mojistamp: --dump-palette: the file name is empty\n"},
        {"--script good.script --out O.png --picture ''",
         "mojistamp: --picture: the file name is empty\n"},
        {"--script good.script --out O.png --font-rom ''",
         "mojistamp: --font-rom: the file name is empty\n"},
    };
    for (const Case& c : cases) {
        // The wait would end the run with exit 3 if it ran.
        const Outcome run = mojistamp("--headless --timeout 0 " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.arguments << " said: " << run.err;
        EXPECT_FALSE(fs::exists(dir / "O.png")) << c.arguments;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "self.png"));
    EXPECT_EQ(fs::read_symlink(dir / "self.png"), "self.png");
}

// A name of 255 bytes has no room for a suffix: the temporary file beside
// it has a short name of its own, and is gone when the run ends.
TEST_F(EndToEnd, AnOutputNameOfTheMostBytesANameMayHaveIsWritten) {
    const std::string longest = std::string(251, 'o') + ".png";
    const std::string dump = std::string(255, 'd');
    const std::string shot = std::string(251, 's') + ".png";
    write("S.script", "screenshot " + shot + "\nwait 10\n");
    const Outcome run = mojistamp("--headless --no-mouse --script S.script --out " + longest +
                                  " --dump-planes " + dump);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fixtures::read_png(fixtures::read_file((dir / longest).string())).pixels.size(),
              640u * 400u);
    EXPECT_EQ(fs::file_size(dir / dump), 128000u);
    EXPECT_EQ(fixtures::read_png(fixtures::read_file((dir / shot).string())).pixels.size(),
              640u * 400u * 3);
    EXPECT_EQ(files(), (std::vector<std::string>{"S.script", dump, longest, shot}));
}

TEST_F(EndToEnd, OutputsGoWhereTheUserPointsThem) {
    fixtures::write_file((dir / "P.png").string(),
                         fixtures::indexed_png(640, 400, picture_indices(), picture_palette(), 4));
    write("S.script", "wait 10\n");
    fs::create_directory(dir / "kept");
    fs::create_symlink("kept/target.png", dir / "link.PNG");
    const std::string run_on = "--headless --no-mouse --script S.script ";

    // Through a symbolic link: the link stays, its target takes the picture.
    ASSERT_EQ(mojistamp(run_on + "--picture P.png --out link.PNG").status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.PNG"));
    EXPECT_EQ(
        test_support::index_differences(
            picture_indices(),
            fixtures::read_png(fixtures::read_file((dir / "kept/target.png").string())).pixels),
        "");

    // Standard input and output: the picture on standard output, what the
    // program says on standard error.
    const Outcome piped = mojistamp(run_on + "--picture - --out - < P.png");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(test_support::index_differences(
                  picture_indices(),
                  fixtures::read_png(Bytes(piped.out.begin(), piped.out.end())).pixels),
              "");
    EXPECT_NE(piped.err.find("マウス使用不可"), std::string::npos) << piped.err;
    EXPECT_FALSE(fs::exists(dir / "-"));

    // A device is written as it stands: /dev/full refuses, and stays a device.
    const Outcome full = mojistamp(run_on + "--out /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.rfind("mojistamp: /dev/full: cannot write: No space left on device", 0), 0u)
        << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // An output that cannot be written loses no other: each is written,
    // and each failure said.
    const Outcome one_fails = mojistamp(run_on + "--out /dev/full --dump-planes D.bin");
    EXPECT_EQ(one_fails.status, 1);
    EXPECT_EQ(one_fails.err, "mojistamp: /dev/full: cannot write: No space left on device\n");
    EXPECT_EQ(fs::file_size(dir / "D.bin"), 128000u);
}

// A session recorded by hand cannot be made again: the recording's name is
// checked as every output's is, before the window opens (here there is no
// X server, so the run would fail as the window opens).
TEST_F(EndToEnd, ARecordingThatCouldNotBeWrittenIsRefusedBeforeTheWindowOpens) {
    fs::create_directory(dir / "folder");
    fs::create_symlink("self.script", dir / "self.script");
    struct Case {
        const char* record;
        const char* message;
    };
    const Case cases[] = {
        {"missing/R.script", "mojistamp: missing/R.script: the folder missing does not exist\n"},
        {"folder", "mojistamp: folder: is a folder, not a file to write\n"},
        {"self.script",
         "mojistamp: self.script: a loop of symbolic links, which ends at no file to write\n"},
        {"''", "mojistamp: --record: the file name is empty\n"},
        {"O.png", "mojistamp: --record: names the same file as --out\n"},
    };
    for (const Case& c : cases) {
        const Outcome run =
            mojistamp(std::string("--record ") + c.record + " --out O.png", "DISPLAY=:4999");
        EXPECT_EQ(run.status, 2) << c.record;
        EXPECT_EQ(run.err, c.message) << c.record;
        EXPECT_EQ(files(), (std::vector<std::string>{"folder", "self.script"})) << c.record;
    }
}

// A display named but with no X server there, or none named at all with
// nothing to run headless: bad usage that says what to do.
TEST_F(EndToEnd, AWindowThatCannotOpenFailsTheRunBeforeAnythingIsWritten) {
    write("good.script", "wait 1\n");
    const Outcome dead = mojistamp("--script good.script --out O.png", "DISPLAY=:4999");
    EXPECT_EQ(dead.status, 2);
    EXPECT_EQ(dead.err.rfind("mojistamp: cannot open a window on the desktop's display (", 0), 0u)
        << dead.err;
    EXPECT_NE(dead.err.find("set DISPLAY (or WAYLAND_DISPLAY) to a running display"),
              std::string::npos)
        << dead.err;
    const Outcome none = mojistamp("--out O.png");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "mojistamp: there is no display for the window: set DISPLAY (or "
                        "WAYLAND_DISPLAY), or run headless with --script FILE or --stamp\n");
    EXPECT_EQ(files(), std::vector<std::string>{"good.script"});
}

// SIGTERM or SIGINT while a headless run waits asks the program to end by
// its own road: the half-typed line is left, as an empty line ends the run.
// A program that does not end (the script holds SHIFT down on the option
// panel, which takes only ESC alone as escape) is switched off after five
// seconds of machine time. The script marks the moment the signal may
// come with a file of its own.
// (Not run again with idle skipping off: a signal is heard the same way
// either way, and the five seconds would take a minute there.)
class Signals : public EndToEnd {};

TEST_F(Signals, ASignalAsksTheProgramToEndByItsOwnRoad) {
    const std::string style = "wait 500\nclick 376 184\nwait 300\nclick 376 184\nwait 300\n"
                              "click 376 184\nwait 600\nmove 40 40\ntype \"Hi\"\nkey RETURN\n"
                              "wait 300\n";
    write("editor.script", style + "type \"half\"\ndump-palette ready.bin\nwait 86400000\n");
    write("panel.script", "wait 500\ndown SHIFT\ndump-palette ready.bin\nwait 86400000\n");
    const struct {
        const char* script;
        const char* signal;
        int status;
        const char* said;
    } cases[] = {
        {"editor.script", "TERM", 0,
         "mojistamp: asked to stop; the program ended by its own road\n"},
        {"editor.script", "INT", 0,
         "mojistamp: asked to stop; the program ended by its own road\n"},
        {"editor.script", "HUP", 0,
         "mojistamp: asked to stop; the program ended by its own road\n"},
        {"panel.script", "TERM", 3,
         "mojistamp: the program did not end within 5000 ms of being asked to; it was switched "
         "off\n"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "ready.bin");
        const std::string run =
            "cd '" + dir.string() + "' && { '" + MOJISTAMP_BINARY + "' --headless --script " +
            c.script +
            " --out O.png 2> stderr.txt & pid=$!; "
            "for i in $(seq 1200); do [ -e ready.bin ] && break; sleep 0.05; done; kill -" +
            c.signal + " $pid; wait $pid; }";
        const int raw = std::system(run.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.script << c.signal;
        const std::string err = text_of(dir / "stderr.txt");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    write("ended.script", style + "key RETURN\n");
    ASSERT_EQ(mojistamp("--headless --script ended.script --out ended.png").status, 0);
    fs::remove(dir / "ready.bin");
    const std::string first =
        "cd '" + dir.string() + "' && { '" + MOJISTAMP_BINARY +
        "' --headless --script editor.script --out O.png 2> /dev/null & "
        "pid=$!; for i in $(seq 1200); do [ -e ready.bin ] && break; sleep 0.05; done; "
        "kill -TERM $pid; wait $pid; }";
    ASSERT_EQ(std::system(first.c_str()), 0);
    EXPECT_EQ(fixtures::read_file((dir / "O.png").string()),
              fixtures::read_file((dir / "ended.png").string()));
}

// The program's entry, raising SIGTERM just after its first run has ended
// by its own road: between that run of a --stamp command and the next.
int runs_ended = 0;
int program_then_signal() {
    const int status = program_main();
    if (++runs_ended == 1) {
        std::raise(SIGTERM);
    }
    return status;
}

// A --stamp command of two styles runs the program twice; a signal that
// comes as the first run ends is heard all the same: the second run is
// not begun, and the outputs are those the first left.
TEST_F(Signals, ASignalBetweenTwoRunsOfAStampCommandIsHeard) {
    const auto run = [&](std::vector<std::string> arguments, int (*entry)()) {
        const host::Options options = host::parse_command_line(arguments).options;
        std::ostringstream out, err;
        const int status = host::run_headless(options, {program_load, entry}, out, err);
        return std::pair(status, err.str());
    };
    const std::string one = (dir / "one.bin").string();
    const std::string two = (dir / "two.bin").string();
    ASSERT_EQ(run({"--stamp", "8,8,one", "--dump-planes", one}, program_main).first, 0);
    const auto [status, err] =
        run({"--stamp", "8,8,one", "--bold", "--stamp", "8,40,two", "--dump-planes", two},
            program_then_signal);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(runs_ended, 1);
    EXPECT_EQ(err, "mojistamp: asked to stop; the program ended by its own road\n");
    EXPECT_EQ(fixtures::read_file(two), fixtures::read_file(one));
}

// A pipe whose reader has gone (a closed terminal takes a `| tee` with it)
// fails the output sent into it, and loses no other.
TEST_F(Signals, APipeWithNoReaderLosesNoOtherOutput) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    const std::string command = "cd '" + dir.string() + "' && '" + MOJISTAMP_BINARY +
                                "' --stamp 1,1,a --out - --dump-planes D.bin >&" +
                                std::to_string(pipe_ends[1]) + " 2> stderr.txt";
    const int raw = std::system(command.c_str());
    ::close(pipe_ends[1]);
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(text_of(dir / "stderr.txt"),
              "mojistamp: standard output: cannot write: Broken pipe\n");
    EXPECT_EQ(fs::file_size(dir / "D.bin"), 128000u);
}

// --out with a name ending in .mag (any case) writes the planes and the
// palette registers as a MAG, which a reader of another hand reads back to
// the same pixels and colours.
TEST_F(EndToEnd, AnOutNamedMagWritesTheScreenAsAMag) {
    ASSERT_EQ(mojistamp("--stamp 24,24,漢字 --color 14 --out O.Mag --dump-planes P.bin "
                        "--dump-palette C.bin")
                  .status,
              0);
    const test_support::ReferenceMag mag =
        test_support::reference_decode_mag(fixtures::read_file((dir / "O.Mag").string()));
    ASSERT_EQ(mag.width, 640);
    ASSERT_EQ(mag.height, 400);
    const auto planes = fixtures::read_file((dir / "P.bin").string());
    EXPECT_EQ(mag.pixels, test_support::pixel_colours(test_support::planes_of_dump(planes)));
    const auto palette = fixtures::read_file((dir / "C.bin").string());
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(mag.grb[i][c], palette[3 * i + c] * 17) << "entry " << i;
        }
    }
}

// A MAG written by one run is the picture of the next, in place: stamping
// nothing on it leaves its planes and palette as they were.
TEST_F(EndToEnd, AMagWrittenByOneRunIsThePictureOfTheNext) {
    ASSERT_EQ(mojistamp("--stamp 24,24,漢字 --color 14 --out first.mag --dump-planes P1.bin "
                        "--dump-palette C1.bin")
                  .status,
              0);
    const Outcome again = mojistamp("--picture first.mag --stamp 0,0,' ' --out second.mag "
                                    "--dump-planes P2.bin --dump-palette C2.bin");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(fixtures::read_file((dir / "P2.bin").string()),
              fixtures::read_file((dir / "P1.bin").string()));
    EXPECT_EQ(fixtures::read_file((dir / "C2.bin").string()),
              fixtures::read_file((dir / "C1.bin").string()));
    EXPECT_EQ(fixtures::read_file((dir / "second.mag").string()),
              fixtures::read_file((dir / "first.mag").string()));
}

TEST_F(EndToEnd, AProgramStillRunningAfterTheTimeoutIsExit3WithTheOutputsWritten) {
    write("S.script", "wait 20\n");
    const Outcome run =
        mojistamp("--script S.script --timeout 300 --out O.png --dump-palette P.bin");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "mojistamp: the program was still running 300 ms after the script's last "
                       "command\n");
    EXPECT_EQ(fixtures::read_png(fixtures::read_file((dir / "O.png").string())).width, 640);
    EXPECT_EQ(fs::file_size(dir / "P.bin"), 48u);
}

TEST_F(EndToEnd, WhenTheProgramEndsTheRestOfTheScriptIsSkippedAndCounted) {
    write("S.script", "wait 1000\nkey A\n# not a command\nkey B\n");
    const Outcome run = mojistamp("--headless --no-mouse --script S.script");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "mojistamp: nothing is kept: give --out FILE, or a --dump option, to keep "
                       "what the run leaves\n"
                       "mojistamp: the program ended; 2 script commands not run\n");
}

TEST_F(EndToEnd, TheSameRunTwiceWritesTheSameFiles) {
    // Many colours, so the picture goes through quantisation too.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 500; ++x) {
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>((x * y) % 251)});
        }
    }
    fixtures::write_file((dir / "P.png").string(), fixtures::rgb_png(500, 300, rgb));
    write("S.script",
          "wait 100\nmove 200 150\ntype \"Ab ｶﾅ 漢字\"\nscreenshot shot.png\nclick 20 30\n"
          "dump-text text.bin\n");
    const std::string outputs =
        " --out O.png --dump-planes D.bin --dump-palette L.bin --timeout 200";
    std::vector<Bytes> first;
    for (int run_number = 0; run_number < 2; ++run_number) {
        const Outcome run = mojistamp("--headless --script S.script --picture P.png" + outputs);
        EXPECT_EQ(run.status, 3) << run.err;
        std::vector<Bytes> contents;
        for (const char* name : {"O.png", "D.bin", "L.bin", "shot.png", "text.bin"}) {
            contents.push_back(fixtures::read_file((dir / name).string()));
            EXPECT_FALSE(contents.back().empty()) << name;
            fs::remove(dir / name);
        }
        if (run_number == 0) {
            first = contents;
        } else {
            EXPECT_EQ(contents, first);
        }
    }
}

// Skipping the idle turns of the program's wait loops changes nothing a
// run leaves: the demo session, a session of long waits, key repeats and
// screenshots at odd times (the cursor's and the text's blinking show the
// machine time), and one that waits in each of the three dialogs while the
// pointer moves (the cursor is drawn after the display's retrace) and
// leaves the last by escape, write the same bytes with it on and off.
TEST_F(EndToEnd, IdleSkippingChangesNoByteARunWrites) {
    std::ifstream demo(MOJISTAMP_SOURCE_DIR "/examples/demo.script");
    write("demo.script", std::string(std::istreambuf_iterator<char>(demo), {}));
    write("waits.script", "wait 7321\nscreenshot a.png\ndown RIGHT\nwait 1234\nup RIGHT\n"
                          "type \"ab\"\nwait 99999\nscreenshot b.png\nmotion 3 -2\nwait 17\n"
                          "screenshot c.png\nkey RETURN\nwait 2500\ndump-text text.bin\n");
    // Text colour 7, then shadow and OK in the size dialog, then the shadow
    // colour dialog, left by escape.
    write("dialogs.script",
          "wait 3001\nmotion 40 -13\nwait 7\nscreenshot p1.png\nmotion 120 77\nwait 1113\n"
          "click 380 200\nwait 4567\nclick 380 184\nwait 2345\nmotion 10 10\nwait 3\n"
          "motion 10 10\nwait 7777\nscreenshot p2.png\nclick 356 200\nwait 5003\n"
          "click 380 184\nwait 6789\nscreenshot p3.png\nmotion -30 4\nwait 11\n"
          "motion -30 4\nwait 3333\ndown SHIFT\nwait 900\nup SHIFT\nwait 444\nkey ESC\n"
          "wait 500\n");
    const std::string outputs = " --out O.png --dump-planes D.bin --dump-palette L.bin";
    for (const char* script : {"demo.script", "waits.script", "dialogs.script"}) {
        std::vector<Bytes> first;
        for (const char* environment : {"", "MOJISTAMP_NO_IDLE_SKIP=1"}) {
            const Outcome run = mojistamp(
                std::string("--headless --timeout 3000 --script ") + script + outputs, environment);
            std::vector<Bytes> contents = {Bytes(run.out.begin(), run.out.end()),
                                           Bytes(run.err.begin(), run.err.end()),
                                           {static_cast<std::uint8_t>(run.status)}};
            for (const std::string& name : files()) {
                if (name.ends_with(".png") || name.ends_with(".bin")) {
                    contents.push_back(fixtures::read_file((dir / name).string()));
                    contents.push_back(Bytes(name.begin(), name.end()));
                    fs::remove(dir / name);
                }
            }
            if (first.empty()) {
                first = contents;
                EXPECT_GT(first.size(), 8u) << script;
            } else {
                EXPECT_EQ(contents, first) << script;
            }
        }
    }
}

TEST_F(EndToEnd, HelpStartsWithTheUsageLinesAndListsTheKeyNames) {
    const Outcome run = mojistamp("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: mojistamp --headless --script FILE [OPTIONS]\n"
                            "       mojistamp --stamp X,Y,TEXT",
                            0),
              0u)
        << run.out;
    for (const char* name : {"ROLLDOWN", "HOMECLR", "KP0..KP9", "F1..F10", "GRPH"}) {
        EXPECT_NE(run.out.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(mojistamp("--version").out.rfind("mojistamp ", 0), 0u);
    EXPECT_EQ(mojistamp("-h").out, run.out);
}

TEST_F(EndToEnd, StampIsTheSessionAPersonClickingAndTypingGoesThrough) {
    // The same style chosen by hand: each click somewhere on its button,
    // with time to spare around every dialog.
    write("S.script", R"(wait 800
# text colour 14: row 2, the seventh button; OK
click 360 220
wait 300
click 380 180
wait 600
# double width, half height, shadow, bold; OK
click 310 200
wait 300
click 274 214
wait 300
click 350 198
wait 300
click 346 218
wait 300
click 380 180
wait 600
# shadow colour 2: row 1, the third button; OK
click 292 196
wait 300
click 380 180
wait 1000
type "Ab 漢字"
move 100 50
key RETURN
wait 500
type "ｶﾅ,"
move 300 200
key RETURN
wait 500
key RETURN
)");
    const Outcome scripted = mojistamp("--headless --script S.script --dump-planes scripted.bin");
    ASSERT_EQ(scripted.status, 0) << scripted.err;
    const Outcome stamped =
        mojistamp("--stamp '100,50,Ab 漢字' --stamp 300,200,ｶﾅ, --color 14 --width double "
                  "--height half --bold --shadow 2 --dump-planes stamped.bin");
    ASSERT_EQ(stamped.status, 0) << stamped.err;
    EXPECT_EQ(stamped.err, "");
    const Bytes planes = fixtures::read_file((dir / "stamped.bin").string());
    EXPECT_EQ(test_support::dump_differences(fixtures::read_file((dir / "scripted.bin").string()),
                                             planes),
              "");
    EXPECT_NE(planes, untouched_planes());
}

TEST_F(EndToEnd, AStampsTopLeftIsThePointersTip) {
    const Bytes before = untouched_planes();
    const Outcome run = mojistamp("--stamp 100,50,I --dump-planes D.bin");
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes after = fixtures::read_file((dir / "D.bin").string());
    // One character and the blank column after it: 16 x 16 pixels in
    // colour 15 from the pointer's position, nothing outside them.
    const auto in_stamp = [](int x, int y) { return x >= 100 && x < 116 && y >= 50 && y < 66; };
    EXPECT_EQ(test_support::dump_differences(before, after, test_support::PLAIN_PALETTE,
                                             [&](int x, int y) { return !in_stamp(x, y); }),
              "");
    const test_support::PlaneView was = test_support::planes_of_dump(before);
    const test_support::PlaneView is = test_support::planes_of_dump(after);
    int changed = 0;
    for (int y = 50; y < 66; ++y) {
        for (int x = 100; x < 116; ++x) {
            if (test_support::pixel_colour(was, x, y) != test_support::pixel_colour(is, x, y)) {
                ++changed;
                EXPECT_EQ(test_support::pixel_colour(is, x, y), 15) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(changed, 10);
}

TEST_F(EndToEnd, TheTerminalGetsNoEscapeByte) {
    const Outcome run = mojistamp("--stamp 1,1,a --out O.png");
    EXPECT_EQ(run.status, 0) << run.err;
    // The program's only DOS output, the key-line switch, is taken out.
    EXPECT_EQ(run.out, "");
    const Outcome no_mouse = mojistamp("--no-mouse --stamp 1,1,a --out O.png");
    EXPECT_EQ(no_mouse.status, 3);
    EXPECT_EQ(no_mouse.out, "マウス使用不可\n");
    EXPECT_EQ(no_mouse.err, "mojistamp: the program ended before the last --stamp was typed\n");
}

// A script's error is one short line that the terminal shows as it
// stands, whatever the script holds: a sequence that would set the
// terminal's title, a line of 16 MiB.
TEST_F(EndToEnd, AScriptErrorIsOneShortLineWithNothingForTheTerminalToActOn) {
    write("title.script", "wait 1\n\x1B]2;owned\x07\n");
    write("long.script", std::string(16 << 20, 'w'));
    struct Case {
        const char* script;
        std::string message;
    };
    const Case cases[] = {
        {"title.script", "mojistamp: title.script:2: unknown command \"\\x1B]2;owned\\x07\"\n"},
        {"long.script",
         "mojistamp: long.script:1: unknown command \"" + std::string(40, 'w') + "…\"\n"},
    };
    for (const Case& c : cases) {
        const Outcome run =
            mojistamp(std::string("--headless --script ") + c.script + " --out O.png");
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.err, c.message) << c.script;
    }
}

// A script saved with CR LF line ends, or with a CR alone as the classic
// Mac OS saves text, runs as the same script with LF line ends does.
TEST_F(EndToEnd, AScriptRunsTheSameWhateverItsLineEnds) {
    const std::string script = "# the panel, then ESC\nwait 500\nscreenshot S.png\nkey ESC 100\n";
    write("lf.script", script);
    ASSERT_EQ(mojistamp("--headless --script lf.script --out lf.png").status, 0);
    const Bytes screen = fixtures::read_file((dir / "S.png").string());
    const Bytes picture = fixtures::read_file((dir / "lf.png").string());
    for (const char* line_end : {"\r\n", "\r"}) {
        std::string text;
        for (const char c : script) {
            text += c == '\n' ? std::string(line_end) : std::string(1, c);
        }
        write("other.script", text);
        fs::remove(dir / "S.png");
        const Outcome run = mojistamp("--headless --script other.script --out other.png");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(fixtures::read_file((dir / "S.png").string()), screen);
        EXPECT_EQ(fixtures::read_file((dir / "other.png").string()), picture);
    }
}

// A phone photo stored on its side with an EXIF orientation stands up,
// and the default text colour is white on it; the same photo cut short is
// refused naming it, and nothing is written.
TEST_F(EndToEnd, APhonePhotoStandsUpAndACutOneIsRefused) {
    Bytes samples;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            samples.insert(samples.end(), {static_cast<std::uint8_t>(90 + x),
                                           static_cast<std::uint8_t>(60 + y * 2),
                                           static_cast<std::uint8_t>(120 + (x ^ y))});
        }
    }
    const Bytes photo =
        fixtures::with_exif(fixtures::jpeg_file({80, 40}, samples), true, {{0x0112, 3, 1, 6}});
    fixtures::write_file((dir / "photo.jpg").string(), photo);
    const Outcome run = mojistamp("--picture photo.jpg --stamp 10,10,a --out O.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.err,
        "mojistamp: photo.jpg: turned a quarter turn clockwise, as its EXIF orientation says\n"
        "mojistamp: photo.jpg: 40 x 80 fitted to 640 x 400 as 200 x 400, the rest colour 0\n"
        "mojistamp: photo.jpg: more than 16 colours, quantised to 16 with dithering, colour 0 "
        "black and colour 15 white\n");
    const fixtures::ReadPng out = fixtures::read_png(fixtures::read_file((dir / "O.png").string()));
    ASSERT_EQ(out.palette.size(), 16u);
    EXPECT_EQ((std::array<int, 3>{out.palette[0].r, out.palette[0].g, out.palette[0].b}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{out.palette[15].r, out.palette[15].g, out.palette[15].b}),
              (std::array<int, 3>{255, 255, 255}));
    fs::remove(dir / "O.png");

    fixtures::write_file((dir / "cut.jpg").string(), Bytes(photo.begin(), photo.end() - 100));
    const Outcome cut = mojistamp("--picture cut.jpg --stamp 10,10,a --out O.png");
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err,
              "mojistamp: cut.jpg: cannot decode the picture: Premature end of JPEG file\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"cut.jpg", "photo.jpg"}));
}

TEST_F(EndToEnd, InstallingGivesTheCommandAndItsManualPage) {
    const fs::path prefix = dir / "prefix";
    const std::string install = "cmake --install '" + std::string(MOJISTAMP_BUILD_DIR) +
                                "' --prefix '" + prefix.string() + "' > '" +
                                (dir / "install.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << text_of(dir / "install.txt");
    const fs::path command = prefix / "bin" / "mojistamp";
    ASSERT_TRUE(fs::exists(command));
    const std::string version = std::string("'") + command.string() + "' --version > '" +
                                (dir / "version.txt").string() + "'";
    ASSERT_EQ(std::system(version.c_str()), 0);
    EXPECT_EQ(text_of(dir / "version.txt").rfind("mojistamp ", 0), 0u);

    const fs::path page = prefix / "share" / "man" / "man1" / "mojistamp.1";
    ASSERT_TRUE(fs::exists(page));
    const std::string text = text_of(page);
    EXPECT_EQ(text.rfind(".TH MOJISTAMP 1", 0), 0u);
    // Every option of --help has its entry, in roff's minus signs.
    for (const host::OptionHelp& option : host::option_help()) {
        std::string name;
        for (const char c : std::string(option.name)) {
            name += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        const std::string entry =
            option.value ? ".TP\n.BI " + name + " " : ".TP\n.B " + name + "\n";
        EXPECT_NE(text.find(entry), std::string::npos) << option.name;
    }
}

// The pixels a kanji stamp sets, worked out from the font ROM image apart
// from the program: each glyph row a string of pixels (16 a kanji, and the
// 8 of the blank column after the text), made bold, scaled, and put at the
// pointer, the shadow one pixel right and down and the text over it.
struct ModelStyle {
    int colour;
    int width; // 0 half, 1 normal, 2 double
    int height;
    bool bold;
    int shadow; // -1: none
};

using PixelRow = std::vector<bool>;

std::vector<PixelRow> glyph_rows(const pc98::FontRom& rom, const std::string& utf8) {
    std::vector<PixelRow> rows(16);
    const auto characters = host::utf8_characters(utf8);
    for (std::string_view character : *characters) {
        const std::string sjis = *host::shift_jis_of(character);
        const int s1 = static_cast<std::uint8_t>(sjis[0]);
        const int s2 = static_cast<std::uint8_t>(sjis[1]);
        // Shift-JIS to JIS X 0208.
        int j1 = (s1 - (s1 >= 0xE0 ? 0xB0 : 0x70)) * 2;
        int j2 = s2;
        if (s2 < 0x9F) {
            j1 -= 1;
            j2 -= s2 >= 0x80 ? 0x20 : 0x1F;
        } else {
            j2 -= 0x7E;
        }
        const std::size_t cell = 0x1800 + (j1 - 0x21) * 0xC00 + (j2 - 0x20) * 0x20;
        for (int r = 0; r < 16; ++r) {
            for (int half = 0; half < 2; ++half) {
                const std::uint8_t bits = rom[cell + half * 16 + r];
                for (int bit = 7; bit >= 0; --bit) {
                    rows[r].push_back((bits >> bit) & 1);
                }
            }
        }
    }
    for (PixelRow& row : rows) {
        row.resize(row.size() + 8, false);
    }
    return rows;
}

std::vector<PixelRow> styled_rows(std::vector<PixelRow> rows, const ModelStyle& style) {
    if (style.height == 0) {
        std::vector<PixelRow> halved;
        for (std::size_t r = 0; r < rows.size(); r += 2) {
            PixelRow both = rows[r];
            for (std::size_t i = 0; i < both.size(); ++i) {
                both[i] = both[i] || rows[r + 1][i];
            }
            halved.push_back(both);
        }
        rows = halved;
    }
    for (PixelRow& row : rows) {
        if (style.bold || style.width == 0) {
            for (std::size_t i = row.size() - 1; i > 0; --i) {
                row[i] = row[i] || row[i - 1];
            }
        }
        PixelRow scaled;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (style.width == 2) {
                scaled.insert(scaled.end(), {row[i], row[i]});
            } else if (style.width == 1 || i % 2 == 1) {
                scaled.push_back(row[i]); // half width keeps the right pixel of a pair
            }
        }
        row = scaled;
    }
    if (style.height == 2) {
        std::vector<PixelRow> doubled;
        for (const PixelRow& row : rows) {
            doubled.insert(doubled.end(), {row, row});
        }
        rows = doubled;
    }
    return rows;
}

void stamp_model(Bytes& planes, const std::vector<PixelRow>& rows, int x, int y,
                 const ModelStyle& style) {
    for (int pass = style.shadow < 0 ? 1 : 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? 1 : 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t i = 0; i < rows[r].size(); ++i) {
                if (rows[r][i]) {
                    test_support::set_pixel_colour(planes, x + offset + static_cast<int>(i),
                                                   y + offset + static_cast<int>(r),
                                                   pass == 0 ? style.shadow : style.colour);
                }
            }
        }
    }
}

TEST_F(EndToEnd, StampLeavesThePixelsTheFontRomAndTheStyleGive) {
    const pc98::FontRom rom = host::builtin_font_rom();
    struct Case {
        const char* options;
        ModelStyle style;
    };
    const Case cases[] = {
        {"", {15, 1, 1, false, -1}},
        {"--color 4 --width double --height double --bold --shadow 9", {4, 2, 2, true, 9}},
        {"--color 0 --width half --height half", {0, 0, 0, false, -1}},
        {"--color 10 --width double --shadow 0", {10, 2, 1, false, 0}},
    };
    const Bytes untouched = untouched_planes();
    for (const Case& c : cases) {
        const Outcome run = mojistamp(std::string("--stamp 101,60,漢字を押す --stamp 203,300,永 ") +
                                      c.options + " --dump-planes D.bin");
        ASSERT_EQ(run.status, 0) << run.err;
        Bytes expected = untouched;
        stamp_model(expected, styled_rows(glyph_rows(rom, "漢字を押す"), c.style), 101, 60,
                    c.style);
        stamp_model(expected, styled_rows(glyph_rows(rom, "永"), c.style), 203, 300, c.style);
        EXPECT_EQ(
            test_support::dump_differences(expected, fixtures::read_file((dir / "D.bin").string())),
            "")
            << c.options;
    }
}

} // namespace

// ---- The one-liner for people: nothing lost, nothing silently blank or cut

namespace e2e_stamps {

// A text of `n` copies of one ASCII character.
std::string repeated(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

} // namespace e2e_stamps

TEST_F(EndToEnd, TheProgramKeepsWhatFitsIn60BytesAndTheHostSaysWhereItCuts) {
    using e2e_stamps::repeated;
    struct Case {
        std::string text;
        std::string kept; // what the program stamps
        std::string note;
    };
    const Case cases[] = {
        {repeated('x', 70), repeated('x', 60),
         "mojistamp: --stamp: the text is 70 bytes of Shift-JIS; the program keeps the first "
         "60, up to \"…xxxxxxxxxxxx\", and drops the rest from character 61, \"xxxxxxxxxx\"\n"},
        // The kanji's second byte would be the 61st: it goes whole, and the
        // one-byte character typed after it still fits.
        {repeated('x', 59) + "漢a", repeated('x', 59) + "a",
         "mojistamp: --stamp: the text is 62 bytes of Shift-JIS; the program keeps the first "
         "59, up to \"…xxxxxxxxxxxx\", and drops the rest from character 60, \"漢a\", but for "
         "\"a\", which still fits\n"},
        {repeated('y', 58) + "漢字とABCDEFGHIJKLMN", repeated('y', 58) + "漢",
         "mojistamp: --stamp: the text is 78 bytes of Shift-JIS; the program keeps the first "
         "60, up to \"…yyyyyyyyyyy漢\", and drops the rest from character 60, "
         "\"字とABCDEFGHIJ…\"\n"},
        {"漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字", "", ""},
    };
    for (const Case& c : cases) {
        const Outcome run =
            mojistamp("--stamp '0,100," + c.text + "' --out O.png --dump-planes D.bin");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.note) << c.text;
        if (c.kept.empty()) {
            continue;
        }
        const Bytes cut = fixtures::read_file((dir / "D.bin").string());
        const Outcome kept = mojistamp("--stamp '0,100," + c.kept + "' --dump-planes K.bin");
        ASSERT_EQ(kept.status, 0) << kept.err;
        EXPECT_EQ(kept.err, "") << c.kept;
        EXPECT_EQ(
            test_support::dump_differences(fixtures::read_file((dir / "K.bin").string()), cut), "")
            << c.text;
    }
}

// The font ROM image with the 16 x 16 cell of JIS code j1 j2 (or a one-byte
// pattern) filled or cleared.
void set_kanji_cell(pc98::FontRom& rom, int j1, int j2, std::uint8_t row) {
    std::fill_n(rom.begin() + static_cast<long>(pc98::font_rom_kanji_offset(j1, j2)), 32, row);
}

TEST_F(EndToEnd, ACharacterWithNoGlyphStampsBlankAndIsNamedOnce) {
    const Outcome blank = mojistamp("--stamp '0,100,a①b①髙' --stamp '0,200,①' --out O.png "
                                    "--dump-planes D.bin");
    ASSERT_EQ(blank.status, 0) << blank.err;
    EXPECT_EQ(blank.err,
              "mojistamp: --stamp: \"①\" has no glyph in the font ROM and stamps blank\n"
              "mojistamp: --stamp: \"髙\" has no glyph in the font ROM and stamps blank\n");
    // Stamped as the program stamps it: blank, as the full-width space is,
    // which is blank by right and not named.
    const Outcome spaces = mojistamp("--stamp '0,100,a　b　　' --dump-planes S.bin");
    ASSERT_EQ(spaces.status, 0) << spaces.err;
    EXPECT_EQ(spaces.err, "");
    EXPECT_EQ(test_support::dump_differences(fixtures::read_file((dir / "S.bin").string()),
                                             fixtures::read_file((dir / "D.bin").string())),
              "");

    // With a ROM of the user's own, its glyphs count: ① drawn, 漢 blank, and
    // the one-byte pattern E0h that the program reads for a code it cannot
    // convert (the IBM extension kanji) no longer blank.
    pc98::FontRom rom = host::builtin_font_rom();
    set_kanji_cell(rom, 0x2D, 0x21, 0xFF); // ①
    set_kanji_cell(rom, 0x34, 0x41, 0x00); // 漢
    rom[pc98::FONT_ROM_ANK16 + 0xE0 * 16 + 3] = 0x18;
    fixtures::write_file((dir / "rom.bin").string(), Bytes(rom.begin(), rom.end()));
    const Outcome own = mojistamp("--font-rom rom.bin --stamp '0,100,①漢髙' --out O.png");
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.err, "mojistamp: --stamp: \"漢\" has no glyph in the font ROM and stamps blank\n"
                       "mojistamp: --stamp: \"髙\" (Shift-JIS FBFCh) lies outside the font ROM's "
                       "kanji; the program stamps the ROM's one-byte pattern E0h twice in its "
                       "place\n");
}

// A person who wants two styles runs the program twice, the second time on
// the picture the first left; so does a command with two styles.
TEST_F(EndToEnd, SeveralStylesRunTheProgramAgainOnThePictureTheRunBeforeLeft) {
    const std::string first = "--color 4 --shadow 0 --stamp '100,50,Ab 漢字' --stamp 30,300,ｶﾅ";
    const std::string second = "--width double --color 11 --bold --stamp '110,56,重ね押し'";
    for (const std::string keeper : {"", " --no-palette-keeper"}) {
        const Outcome once = mojistamp(first + " " + second + keeper +
                                       " --out both.png --dump-planes both.bin --dump-palette "
                                       "both.pal");
        ASSERT_EQ(once.status, 0) << once.err;
        EXPECT_EQ(once.err, "");

        const Outcome run1 = mojistamp(first + keeper + " --out first.png");
        ASSERT_EQ(run1.status, 0) << run1.err;
        // The shadow of the first style holds for the second.
        const Outcome run2 = mojistamp("--picture first.png --shadow 0 " + second + keeper +
                                       " --out second.png --dump-planes second.bin "
                                       "--dump-palette second.pal");
        ASSERT_EQ(run2.status, 0) << run2.err;
        EXPECT_EQ(test_support::dump_differences(fixtures::read_file((dir / "second.bin").string()),
                                                 fixtures::read_file((dir / "both.bin").string())),
                  "")
            << keeper;
        EXPECT_EQ(fixtures::read_file((dir / "second.pal").string()),
                  fixtures::read_file((dir / "both.pal").string()))
            << keeper;
        EXPECT_EQ(fixtures::read_file((dir / "second.png").string()),
                  fixtures::read_file((dir / "both.png").string()))
            << keeper;
    }
    // The second run stamps over the first: the order of the groups counts.
    const Outcome swapped = mojistamp(second + " " + first + " --dump-planes swapped.bin");
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_NE(fixtures::read_file((dir / "swapped.bin").string()),
              fixtures::read_file((dir / "both.bin").string()));
}

TEST_F(EndToEnd, AColourByNameIsThePicturesNearestAndSaysSoWhenNotExact) {
    const Outcome white =
        mojistamp("--stamp 10,10,Ab --color white --shadow black --dump-planes W.bin");
    ASSERT_EQ(white.status, 0) << white.err;
    EXPECT_EQ(white.err, "");
    const Outcome index = mojistamp("--stamp 10,10,Ab --color 15 --shadow 0 --dump-planes I.bin");
    EXPECT_EQ(fixtures::read_file((dir / "W.bin").string()),
              fixtures::read_file((dir / "I.bin").string()));

    // The built-in picture has no pure red; its nearest is colour 14.
    const Outcome red = mojistamp("--stamp 10,10,Ab --color red --dump-planes R.bin");
    ASSERT_EQ(red.status, 0) << red.err;
    EXPECT_EQ(red.err, "mojistamp: --color: red is #FF0000, which the picture's palette does not "
                       "hold; the nearest, colour 14 (#FF4433), is taken\n");
    mojistamp("--stamp 10,10,Ab --color 14 --dump-planes F.bin");
    EXPECT_EQ(fixtures::read_file((dir / "R.bin").string()),
              fixtures::read_file((dir / "F.bin").string()));
}

TEST_F(EndToEnd, ColorsListsThePaletteOfThePictureAsItLands) {
    const Outcome builtin = mojistamp("--colors");
    ASSERT_EQ(builtin.status, 0) << builtin.err;
    EXPECT_EQ(std::count(builtin.out.begin(), builtin.out.end(), '\n'), 16);
    EXPECT_EQ(builtin.out.rfind(" 0 #000000 black\n 1 #112277\n", 0), 0u) << builtin.out;
    EXPECT_NE(builtin.out.find("\n15 #FFFFFF white\n"), std::string::npos) << builtin.out;
    EXPECT_TRUE(files().empty());

    fixtures::write_file((dir / "P.png").string(),
                         fixtures::indexed_png(640, 400, picture_indices(), picture_palette(), 4));
    const Outcome picture = mojistamp("--picture P.png --colors");
    ASSERT_EQ(picture.status, 0) << picture.err;
    // Entry i: red 17 i, green 17 (15 - i), blue 17 (7 i mod 16).
    EXPECT_EQ(picture.out.rfind(" 0 #00FF00 green\n 1 #11EE77\n 2 #22DDEE\n 3 #33CC55\n", 0), 0u)
        << picture.out;
    EXPECT_NE(picture.out.find("\n15 #FF0099\n"), std::string::npos) << picture.out;
}

TEST_F(EndToEnd, TheDumpsTakeDashForStandardOutputAndTheProgramsTextMovesAside) {
    write("S.script", "wait 10\n");
    const Outcome file = mojistamp("--headless --no-mouse --script S.script --dump-planes D.bin");
    const Outcome piped = mojistamp("--headless --no-mouse --script S.script --dump-planes -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()),
              fixtures::read_file((dir / "D.bin").string()));
    EXPECT_EQ(piped.err, "マウス使用不可\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"D.bin", "S.script"})) << "no file named -";

    const Outcome palette = mojistamp("--stamp 1,1,a --dump-palette -");
    ASSERT_EQ(palette.status, 0) << palette.err;
    EXPECT_EQ(palette.out.size(), 48u);
}

TEST_F(EndToEnd, TwoOutputsNamingOneFileAreBadUsageBeforeTheRun) {
    write("S.script", "wait 1\ndump-text T.bin\n");
    write("dash.script", "wait 1\nscreenshot -\n");
    fs::create_directory(dir / "kept");
    fs::create_symlink("kept/O.png", dir / "link.png");
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--stamp 1,1,a --out O.png --dump-planes O.png",
         "mojistamp: --dump-planes: names the same file as --out\n"},
        {"--stamp 1,1,a --dump-text kept/../T.bin --dump-palette ./T.bin",
         "mojistamp: --dump-palette: names the same file as --dump-text\n"},
        {"--stamp 1,1,a --out link.png --dump-planes kept/O.png",
         "mojistamp: --dump-planes: names the same file as --out\n"},
        {"--stamp 1,1,a --out - --dump-planes -",
         "mojistamp: --dump-planes: names the same file as --out\n"},
        {"--headless --script S.script --dump-text T.bin",
         "mojistamp: S.script:2: T.bin: the same file as --dump-text writes\n"},
        {"--headless --script dash.script --out O.png",
         "mojistamp: dash.script:2: - is no file: a script's outputs are files (./- for one "
         "named -), standard output is for the options' outputs\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = mojistamp(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err, c.message) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(files(),
                  (std::vector<std::string>{"S.script", "dash.script", "kept", "link.png"}))
            << c.arguments;
        EXPECT_TRUE(fs::is_empty(dir / "kept")) << c.arguments;
    }
    // Nothing is lost in /dev/null, however many outputs it takes.
    const Outcome null = mojistamp("--stamp 1,1,a --out /dev/null --dump-planes /dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
}

TEST_F(EndToEnd, AHeadlessScriptThatKeepsNothingSaysSo) {
    write("S.script", "wait 10\n");
    write("shot.script", "wait 10\nscreenshot shot.png\n");
    struct Case {
        const char* arguments;
        bool said;
    };
    const Case cases[] = {
        {"--script S.script", true},
        {"--script S.script --dump-text T.bin", false},
        {"--script shot.script", false},
    };
    for (const Case& c : cases) {
        const Outcome run = mojistamp(std::string("--headless --no-mouse ") + c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("mojistamp: nothing is kept: give --out FILE, or a --dump option, "
                               "to keep what the run leaves\n") != std::string::npos,
                  c.said)
            << c.arguments << " said: " << run.err;
    }
}
