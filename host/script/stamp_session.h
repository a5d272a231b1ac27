// The session a person would go through to stamp texts with one style:
// the clicks on the option panel that choose the style, then for each text
// the text entered, the pointer moved and Return, and the empty line that
// ends the run. `mojistamp --stamp` runs it headless as a script, so its
// picture is the one a person clicking and typing would leave.
#pragma once

#include "host/script/script.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

// One text and where the pointer stands when Return stamps it: the
// stamp's top-left pixel.
struct StampRequest {
    int x = 0;
    int y = 0;
    std::string text; // UTF-8
};

// The panel's sizes, as its buttons are laid out from the left.
enum class StampSize { HALF = 0, NORMAL = 1, DOUBLE = 2 };

// The style chosen on the panel; the defaults are the panel's own, which
// need no click.
struct StampChoice {
    int color = 15;
    StampSize width = StampSize::NORMAL;
    StampSize height = StampSize::NORMAL;
    bool bold = false;
    std::optional<int> shadow; // the shadow's colour; none: no shadow
};

// The name the session's commands carry in the runner's messages.
inline constexpr const char* STAMP_SESSION_NAME = "the --stamp session";

// The session as a script. InputError naming --stamp for a text that is
// not UTF-8 or holds a character that can be neither typed nor entered.
Script stamp_session(const std::vector<StampRequest>& stamps, const StampChoice& choice);

} // namespace host
