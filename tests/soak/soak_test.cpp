// Random sessions, run to their end: whatever a user does, the program
// leaves the picture as it found it outside the stamps it made, the
// palette as it came, and DOS's work area and key definitions as DOS had
// them. MOJISTAMP_SOAK_SESSIONS sets how many sessions (a long soak by
// hand) and MOJISTAMP_SOAK_SEED their seed; the default is a short soak.
#include "fuzz/random_session.h"
#include "host/font_rom.h"
#include "machine/dos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

namespace {

constexpr int DEFAULT_SESSIONS = 100;
constexpr std::size_t PLANE_BYTES = 32000;
constexpr int ROW_BYTES = 80;

// Every plane byte a stamp with its top-left pixel at `p` may change: the
// 33 plane rows of double height and the shadow, and in each up to 128
// bytes from the pointer's byte (62 double-width glyph columns, the bold
// and shadow pixel), running on into the next row as plane memory does.
void mark_stamp(std::vector<bool>& may_change, session_gen::Point p) {
    for (int row = p.y; row < p.y + 33 && row < 400; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * ROW_BYTES + p.x / 8;
        for (std::size_t at = first; at < first + 128 && at < PLANE_BYTES; ++at) {
            may_change[at] = true;
        }
    }
}

host::Picture test_picture(std::mt19937& random) {
    host::Picture picture;
    for (auto& entry : picture.palette) {
        entry = {static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 16),
                 static_cast<std::uint8_t>(random() % 16)};
    }
    for (std::size_t i = 0; i < picture.indices.size(); ++i) {
        picture.indices[i] = static_cast<std::uint8_t>((i / 7 + i / 640 / 5) % 16);
    }
    return picture;
}

// The settings in DOS's work area that the program changes and must put
// back (the function-key line, the scroll range, 20 or 25 lines; the
// cursor is the program's to move), and every key definition, read
// through DOS's own call into spare memory.
std::vector<std::uint8_t> dos_state(pc98::Machine& machine) {
    const std::uint8_t* memory = machine.memory().data();
    std::vector<std::uint8_t> state;
    for (const std::uint16_t offset :
         {pc98::DOS_KEY_LINE, pc98::DOS_SCROLL_BOTTOM, pc98::DOS_LINE_MODE}) {
        state.push_back(memory[pc98::linear(pc98::DOS_SEGMENT, offset)]);
    }
    constexpr std::uint16_t SPARE = 0x8000;
    for (int key = 0; key < 52; ++key) {
        if (const int size = pc98::Dos::definition_size(key)) {
            machine.dos().read_definition(key, SPARE, 0);
            const std::uint8_t* entry = memory + pc98::linear(SPARE, 0);
            state.insert(state.end(), entry, entry + size);
        }
    }
    return state;
}

// The palette as green, red, blue bytes, to compare whole.
std::vector<std::uint8_t> palette_bytes(const std::array<pc98::Grb4, 16>& palette) {
    std::vector<std::uint8_t> bytes;
    for (const pc98::Grb4& entry : palette) {
        bytes.insert(bytes.end(), {entry.green, entry.red, entry.blue});
    }
    return bytes;
}

int session_count() {
    const char* given = std::getenv("MOJISTAMP_SOAK_SESSIONS");
    return given ? std::atoi(given) : DEFAULT_SESSIONS;
}

std::string describe(const host::Script& script) {
    std::ostringstream out;
    for (const host::Command& c : script.commands) {
        out << static_cast<int>(c.kind) << ':' << int{c.scan} << ',' << c.x << ',' << c.y << ','
            << c.ms << ' ';
    }
    return out.str();
}

TEST(Soak, RandomSessionsLeaveThePictureThePaletteAndDosAsTheyFoundThem) {
    const pc98::FontRom rom = host::build_font_rom();
    pc98::Machine fresh;
    const std::vector<std::uint8_t> dos_before = dos_state(fresh);
    const char* seed = std::getenv("MOJISTAMP_SOAK_SEED");
    std::mt19937 random(seed ? static_cast<unsigned>(std::atoi(seed)) : 1201u);
    int stamped = 0;
    int ended = 0;
    const int sessions = session_count();
    for (int n = 0; n < sessions; ++n) {
        std::vector<std::uint8_t> bytes(8 + random() % 160);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        const host::Picture picture = test_picture(random);
        const session_gen::RandomSession session = session_gen::session_from_bytes(bytes);
        session_gen::Run run =
            session_gen::run_session(session.script, picture, rom, 3000 * pc98::NS_PER_MS);
        if (!run.program_ended) {
            continue; // still on a dialog when the script ran out
        }
        ++ended;
        std::vector<bool> may_change(PLANE_BYTES);
        for (const session_gen::Point p : session.key_positions) {
            mark_stamp(may_change, p);
        }
        const host::Picture after = host::screen_picture(*run.machine);
        int changed = 0;
        bool stamp_seen = false;
        for (std::size_t pixel = 0; pixel < after.indices.size(); ++pixel) {
            const bool differs = after.indices[pixel] != picture.indices[pixel];
            changed += !may_change[pixel / 8] && differs;
            stamp_seen = stamp_seen || differs;
        }
        stamped += stamp_seen;
        ASSERT_EQ(changed, 0) << "session " << n << ": " << describe(session.script);
        ASSERT_EQ(palette_bytes(after.palette), palette_bytes(picture.palette)) << "session " << n;
        ASSERT_EQ(dos_state(*run.machine), dos_before) << "session " << n;
    }
    std::cout << "soak: " << sessions << " sessions, " << ended << " ran to the program's end, "
              << stamped << " of them stamped\n";
    EXPECT_GT(ended, 0);
}

} // namespace
