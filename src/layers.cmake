# The folders of src/ in layers, bottom first: the only place that says which
# folder may use which. A folder includes headers of, and links with, only
# itself and the folders after its USES, and each of those must be declared
# above it, so that the table cannot hold a loop.
#
# src/CMakeLists.txt builds each folder into the library zorwick_<folder>
# linking just these; PROGRAM names the executable made of the folder's
# main.cpp, LIBS the outside libraries the folder needs besides Allegro.
# scripts/check_layers.cmake (run by every build and by the test command)
# refuses an include that the table does not allow, upwards or sideways.

zorwick_layer(files LIBS PNG::PNG)
zorwick_layer(platform USES files)
zorwick_layer(model USES files)
zorwick_layer(draw USES model platform files)
zorwick_layer(ui USES draw model platform)
zorwick_layer(anim USES model)
zorwick_layer(export USES draw model platform files)
zorwick_layer(gfxedit USES ui draw model platform)
zorwick_layer(project_start USES ui draw model platform)
zorwick_layer(animedit USES anim ui draw model platform)
zorwick_layer(blocks USES gfxedit ui draw model platform files LIBS PNG::PNG)
zorwick_layer(mapedit USES animedit anim blocks export gfxedit project_start ui draw model
                           platform files)
zorwick_layer(program PROGRAM zorwick USES mapedit project_start ui draw model platform files)
# The command-line program uses no screen folder.
zorwick_layer(tool PROGRAM zorwick-tool USES anim export draw model platform files
  LIBS PNG::PNG pugixml::pugixml nlohmann_json::nlohmann_json CLI11::CLI11
  PkgConfig::ZSTD JPEG::JPEG)
