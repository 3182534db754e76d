// The map editor: the program's main screen.
#pragma once

// Runs until the user quits (or, later, until a load, save or new project
// fails, leaving the reason in error_code).
void run_map_editor();
