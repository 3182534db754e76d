// The map editor: the program's main screen, the map view above the panel.
#pragma once

// Runs until the user quits (ESC or EXIT, confirmed), or until a save fails,
// leaving the reason in error_code, or until no project is left to edit: a
// new one ran out of memory (error_code 4), or the user gave up at the
// new-or-load question that follows a failed load (error_code 0, the
// failure having been told).
void run_map_editor();

// The hotkey page, shown over the screen while F1 is held.
void show_map_editor_help();
