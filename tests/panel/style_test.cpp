// The style chosen by clicking, seen in what the run leaves in the planes:
// every stamp byte for byte what the renderer draws with the expected style
// on the picture as it came, and every other pixel the picture's own; the
// three escapes; and the palette dimmed while stamping.
#include "session.h"

#include <vector>

namespace panel_test {
namespace {

// Text colour dialog, size and decoration dialog, shadow colour dialog:
// the cells clicked in each, OK included.
struct Clicks {
    std::vector<std::string> text_colour;
    std::vector<std::string> size = {cell(14, 0)};
    std::vector<std::string> shadow_colour = {};
};

std::string script_of(const Clicks& clicks) {
    std::string script = "wait 300\n";
    for (const auto* dialog : {&clicks.text_colour, &clicks.size, &clicks.shadow_colour}) {
        for (const std::string& at : *dialog) {
            script += "click " + at + "\nwait 300\n";
        }
    }
    return script;
}

const std::string OK = cell(14, 0);

std::string colour_cell(int colour, bool right) {
    return cell(2 * (colour % 8) + (right ? 1 : 0), colour / 8 + 1);
}

struct Case {
    std::string name;
    Clicks clicks;
    StampStyle style;
};

std::vector<Case> style_cases() {
    std::vector<Case> cases;
    cases.push_back({"OK at once", {{OK}}, {15, 1, 1, 1, -1}});
    for (int colour = 0; colour < 16; ++colour) {
        const auto c = static_cast<std::int16_t>(colour);
        cases.push_back({"text colour " + std::to_string(colour),
                         {{colour_cell(colour, colour % 3 == 1), OK}},
                         {c, 1, 1, 1, -1}});
    }
    for (int w = 0; w < 3; ++w) {
        for (int h = 0; h < 3; ++h) {
            cases.push_back(
                {"width " + std::to_string(w) + " height " + std::to_string(h),
                 {{OK}, {cell(2 + 2 * w + (w == 1), 1), cell(3 + 2 * h - (h == 2), 2), OK}},
                 {15, 1, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), -1}});
        }
    }
    cases.push_back({"bold", {{OK}, {cell(12, 2), OK}}, {15, 2, 1, 1, -1}});
    cases.push_back({"bold twice", {{OK}, {cell(12, 2), cell(11, 2), OK}}, {15, 1, 1, 1, -1}});
    cases.push_back({"shadow twice: no shadow colour dialog",
                     {{OK}, {cell(11, 1), cell(12, 1), OK}},
                     {15, 1, 1, 1, -1}});
    cases.push_back({"shadow in black at once", {{OK}, {cell(11, 1), OK}, {OK}}, {15, 1, 1, 1, 0}});
    for (int colour : {1, 6, 9, 15}) {
        cases.push_back({"shadow colour " + std::to_string(colour),
                         {{colour_cell(2, false), OK},
                          {cell(12, 1), OK},
                          {colour_cell(colour, colour > 8), OK}},
                         {2, 1, 1, 1, static_cast<std::int16_t>(colour)}});
    }
    cases.push_back(
        {"double size clicked twice", {{OK}, {cell(6, 1), cell(7, 1), OK}}, {15, 1, 2, 1, -1}});
    cases.push_back({"everything",
                     {{colour_cell(14, true), OK},
                      {cell(6, 1), cell(2, 2), cell(11, 1), cell(11, 2), OK},
                      {colour_cell(4, false), OK}},
                     {14, 2, 2, 0, 4}});
    cases.push_back({"presses outside the panel and on cells that mean nothing",
                     {{"255 200", "384 200", "300 175", "300 224", cell(3, 0), OK},
                      {cell(0, 1), cell(9, 2), cell(13, 1), cell(5, 0), OK}},
                     {15, 1, 1, 1, -1}});
    return cases;
}

class Style : public Session {};

// Each stamp on the picture as it came, against the renderer called
// directly: a choice that reaches the wrong field, a mark or a label left
// over by the panel, or a pixel the panel's restore misses all show.
TEST_F(Style, EveryChoiceStampsWithItsStyleOnThePictureAsItCame) {
    const std::string text = "Ag\xb1\x8a\xbf"; // "Ag", katakana A, a kanji
    for (const Case& c : style_cases()) {
        ASSERT_EQ(run("dump-planes " + path("start.planes") + "\n" + script_of(c.clicks) +
                      "move 40 60\nbytes 41 67 B1 8A BF\nkey RETURN\nwait 300\n" +
                      "move 250 170\nbytes 41 67 B1 8A BF\nkey RETURN\nwait 300\nkey RETURN\n" +
                      "expect-ended\n"),
                  0)
            << c.name;
        Model model(file("start.planes"));
        model.stamp(40, 60, text, c.style);
        model.stamp(250, 170, text, c.style);
        EXPECT_EQ(pixel_differences(model.planes(), file("end.planes")), "") << c.name;
        EXPECT_TRUE(model.planes() == file("end.planes")) << c.name;
    }
}

// Escape in each dialog, after choices that drew marks in cell column 0,
// whose strokes reach one pixel left of the panel: the run ends with
// status 0, the picture exactly as it came and the palette never dimmed.
TEST_F(Style, EscapeInEachDialogLeavesThePictureAndThePaletteAsTheyCame) {
    struct Escape {
        const char* dialog;
        Clicks before;
    };
    const Escape escapes[] = {
        {"text colour", {{colour_cell(0, false), colour_cell(8, true)}, {}}},
        {"size and decoration", {{colour_cell(8, false), OK}, {cell(2, 1), cell(3, 2)}}},
        {"shadow colour",
         {{colour_cell(0, false), OK},
          {cell(2, 1), cell(11, 1), OK},
          {colour_cell(8, false), colour_cell(0, true)}}},
    };
    for (bool keeper : {true, false}) {
        for (const Escape& e : escapes) {
            ASSERT_EQ(run("dump-planes " + path("start.planes") + "\ndump-palette " +
                              path("start.palette") + "\n" + script_of(e.before) +
                              "key ESC\nwait 100\nexpect-ended\n",
                          keeper),
                      0)
                << e.dialog;
            EXPECT_EQ(pixel_differences(file("start.planes"), file("end.planes")), "") << e.dialog;
            EXPECT_TRUE(file("start.planes") == file("end.planes")) << e.dialog;
            EXPECT_TRUE(file("start.palette") == file("end.palette")) << e.dialog;
        }
    }
}

// The ports themselves, watched for the whole run: escape in any dialog
// and a run without the keeper's block write no palette port at all, and a
// run with the block writes each entry once dimmed and once restored.
TEST_F(Style, ThePalettePortsAreWrittenOnlyToDimAndToRestore) {
    struct Run {
        const char* name;
        Clicks clicks;
        std::string then;
        bool keeper;
        std::size_t writes;
    };
    const std::string stamp_and_end = "move 100 100\nbytes 41\nkey RETURN\nwait 200\nkey RETURN\n";
    const Run runs[] = {
        {"escape in the text colour dialog", {{colour_cell(5, false)}, {}}, "key ESC\n", true, 0},
        {"escape in the size dialog", {{OK}, {cell(11, 1)}}, "key ESC\n", true, 0},
        {"escape in the shadow colour dialog",
         {{OK}, {cell(11, 1), OK}, {colour_cell(3, true)}},
         "key ESC\n",
         true,
         0},
        {"a whole run without the block", {{OK}}, stamp_and_end, false, 0},
        {"a whole run with the block: 16 entries dimmed, then restored",
         {{OK}},
         stamp_and_end,
         true,
         2 * 16 * 4},
    };
    for (const Run& r : runs) {
        const TracedRun traced = run_traced(script_of(r.clicks) + r.then, r.keeper);
        EXPECT_EQ(traced.status, 0) << r.name;
        EXPECT_EQ(traced.palette_writes.size(), r.writes) << r.name;
    }
}

std::vector<int> components(const std::string& dump) {
    return {dump.begin(), dump.end()};
}

// With the keeper's block every component shows at two thirds while the
// user stamps, and comes back byte for byte after the empty line.
TEST_F(Style, ThePaletteIsDimmedWhileStampingAndRestoredAtTheEnd) {
    ASSERT_EQ(run("dump-palette " + path("start.palette") + "\n" + script_of({{OK}}) +
                  "wait 200\ndump-palette " + path("stamping.palette") + "\nkey RETURN\n"),
              0);
    const std::vector<int> start = components(file("start.palette"));
    const std::vector<int> stamping = components(file("stamping.palette"));
    ASSERT_EQ(start.size(), 48u);
    ASSERT_EQ(stamping.size(), 48u);
    int dimmed = 0;
    for (std::size_t k = 0; k < 48; ++k) {
        EXPECT_EQ(stamping[k], start[k] * 2 / 3) << k;
        dimmed += stamping[k] != start[k];
    }
    EXPECT_GT(dimmed, 0) << "the picture's palette shows no dimming";
    EXPECT_TRUE(file("end.palette") == file("start.palette"));
}

// Without the block the palette is the picture's from start to end.
TEST_F(Style, WithoutTheKeepersBlockThePaletteIsNeverChanged) {
    ASSERT_EQ(run("dump-palette " + path("start.palette") + "\n" + script_of({{OK}}) +
                      "dump-palette " + path("options.palette") + "\nwait 200\ndump-palette " +
                      path("stamping.palette") + "\nkey RETURN\n",
                  false),
              0);
    EXPECT_TRUE(file("options.palette") == file("start.palette"));
    EXPECT_TRUE(file("stamping.palette") == file("start.palette"));
    EXPECT_TRUE(file("end.palette") == file("start.palette"));
}

} // namespace
} // namespace panel_test
