// The `mojistamp` command line: options, --help and --version, the checks
// between options, and the exit statuses and messages of a run.
#pragma once

#include "host/session.h"

namespace host {

// The whole command: returns its exit status.
int mojistamp_main(int argc, char** argv, const Program& program);

} // namespace host
