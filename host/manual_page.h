// The manual page of `mojistamp` (section 1, man(7) macros), written from
// the same usage lines, option table and texts as --help.
#pragma once

#include <string>

namespace host {

std::string manual_page();

} // namespace host
