// The program's entry and its load.
#pragma once

// The entry function: the whole run, from set-up to one of its three
// endings. Returns the exit status, 0 on every path.
int program_main();

// Every state record of the program back to its load-time value, as the
// DOS loader leaves them. Called once on a fresh machine before
// program_main().
void program_load();
