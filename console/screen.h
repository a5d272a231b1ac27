// The text screen set up for the program's console and put back at the end.
#pragma once

// Load-time values of every console state record.
void console_load();

void con_screen_setup();
void con_screen_restore();
