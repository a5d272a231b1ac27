// The option panel painted on the graphics planes.
#pragma once

// Load-time state of the panel module.
void panel_load();

void panel_save();
void panel_restore();
