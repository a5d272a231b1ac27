// The picture files that once crashed a decoder, let a size past the rule
// through, or passed for pictures when they were damaged, as the picture
// fuzzer keeps them (fuzz/regressions/picture/): each with the refusal it
// must have, decoded and fitted as the command does, and through the
// command itself.
#include "host/base/error.h"
#include "host/image/picture.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const fs::path KEPT = fs::path(MOJISTAMP_SOURCE_DIR) / "fuzz" / "regressions" / "picture";

// What each kept file must be refused for.
const std::map<std::string, std::string> REFUSALS = {
    {"bmp-0-high", "the picture has no pixels (7 x 0)"},
    {"bmp-0-wide", "the picture has no pixels (0 x 7)"},
    {"gif-0-by-0-32-colours", "the picture has no pixels (0 x 0)"},
    {"gif-codes-in-a-circle",
     "cannot decode the picture: the GIF's compressed pixels are damaged: a code names no string "
     "yet"},
    // A graphic control extension of no data, then a small image whose
    // codes end early; a reader that took the extension to run on saw the
    // 65535 x 65535 image after it instead.
    {"gif-hidden-65535x65535",
     "cannot decode the picture: the GIF's compressed pixels end before its last pixel"},
    {"gif-huge-image-after-stray-bytes",
     "cannot decode the picture: the GIF file holds bytes that start no block"},
    // The same, the image after it of codes that loop the table.
    {"gif-table-cycle",
     "cannot decode the picture: the GIF's compressed pixels end before its last pixel"},
    {"jpeg-huffman-over-256-codes", "cannot decode the picture: Bogus Huffman table definition"},
    // A byte before the frame header, which libjpeg passes over to read a
    // frame of 30000 x 30000.
    {"jpeg-stray-byte-30000x30000",
     "cannot decode the picture: Corrupt JPEG data: 1 extraneous bytes before marker 0xc0"},
    {"pcx-negative-line-bytes",
     "cannot decode the picture: the PCX rows are shorter than the picture"},
    {"png-cut-after-a-damaged-chunk",
     "cannot decode the picture: the PNG file ends before its last chunk"},
    // A header, then a text chunk that claims 1.9 GB and holds 3 bytes,
    // which libpng once allocated whole before reading it.
    {"png-text-claiming-2gb", "cannot decode the picture: the PNG file ends before its last chunk"},
    {"tga-colour-map-cut",
     "cannot decode the picture: the TGA file ends before the end of its colour map"},
    {"tga-header-only", "cannot decode the picture: the TGA file ends before its last pixel"},
    // A width of LONG8, and a width given twice: libtiff's reading of them.
    {"tiff-long8-width-20000", "the picture is 20000 x 10000, more than 100000000 pixels"},
    {"tiff-width-twice-40000", "the picture is 40000 x 40000, more than 100000000 pixels"},
};

TEST(PictureRegressions, EveryKeptFileIsRefusedSayingWhy) {
    for (const auto& [name, said] : REFUSALS) {
        EXPECT_TRUE(fs::exists(KEPT / name)) << name << " has a refusal but is not kept";
    }
    for (const auto& entry : fs::directory_iterator(KEPT)) {
        const std::string name = entry.path().filename().string();
        const auto refusal = REFUSALS.find(name);
        ASSERT_NE(refusal, REFUSALS.end()) << name << " is kept without the refusal it must have";
        std::ostringstream notes;
        try {
            host::picture_from_file(fixtures::read_file(entry.path().string()), name, notes);
            ADD_FAILURE() << name << " was taken";
        } catch (const host::InputError& error) {
            EXPECT_EQ(error.message(), name + ": " + refusal->second);
        }
        EXPECT_EQ(notes.str(), "") << name;
    }
}

TEST(PictureRegressions, TheCommandRefusesEachInOneLineAndWritesNothing) {
    const test_support::TempFolder folder("mojistamp_regressions");
    for (const auto& [name, said] : REFUSALS) {
        const fs::path out = folder.path() / "O.png";
        const fs::path err = folder.path() / "stderr.txt";
        const std::string command =
            "cd '" + (KEPT).string() + "' && LSAN_OPTIONS=suppressions=" + LSAN_SUPPRESSIONS +
            " '" + MOJISTAMP_BINARY + "' --picture " + name + " --stamp 1,1,a --out '" +
            out.string() + "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << name;
        const fixtures::Bytes text = fixtures::read_file(err.string());
        EXPECT_EQ(std::string(text.begin(), text.end()), "mojistamp: " + name + ": " + said + "\n");
        EXPECT_FALSE(fs::exists(out)) << name;
    }
}

} // namespace
