// The map editor: the program's main screen, the map view above the panel.
#pragma once

// Runs until the user quits (ESC or EXIT, confirmed), or until a new
// project, a load or a save fails, leaving the reason in error_code.
void run_map_editor();

// The hotkey page, shown over the screen while F1 is held.
void show_map_editor_help();
