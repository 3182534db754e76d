/*
 * Runs the program with the real map loader and editor.
 */
#include <allegro.h>

#include "program/startup.h"
#include "mapedit/map_editor.h"
#include "model/map_file.h"

int main(int argc, char** argv) { return run_zorwick(argc, argv, {load_map, run_map_editor}); }
// Allegro requires this after main's closing brace.
END_OF_MAIN()
