// zorwick-tool: the map files of the Zorwick editor from the command line,
// for build scripts, CI and other editors. Exit status 0 on success, 1 for
// a problem with an input or output file, 2 for a usage error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "tool/check.h"
#include "tool/export_side.h"
#include "tool/from_tmx.h"
#include "tool/info.h"
#include "tool/render.h"
#include "tool/tiled_map.h"
#include "tool/tool_map.h"

namespace {

constexpr const char* kTiledNotes =
    "Every block structure becomes a tile (tile id = block number, GID = block number + 1), "
    "drawn as the editor draws it, with user1..user7 and flags as int properties (user1 and "
    "user2 as the same 32 bits read signed). Each anim adds one tile after the blocks, showing "
    "its reference block (what the editor and `render` show for an anim cell) and animated "
    "with the anim's frames after 1 ms of the reference block (so that pictures made without "
    "playing animations match `render`), each lasting (delay + 1) ticks at 60 ticks a second; "
    "LOOPR plays "
    "backward, PPFWD and PPREV there and back, ONCE and ONCEH loop as Tiled always does. Anim "
    "cells name that tile. The tileset picture is written beside OUT as NAME-tiles.png, and the "
    "raw graphics as NAME-graphics.png, a second tileset that from-tmx reads back (with OUT -, "
    "both go into the current folder, NAME being FILE's).";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Reads, checks, exports, renders and converts Zorwick map files."};
  app.require_subcommand(1);
  int layer = 0;
  std::string file, out;
  bool json = false;
  SideFileChoice side;
  int status = kExitOk;
  const auto add_file = [&](CLI::App* sub) {
    sub->add_option("FILE", file, "Map file")->required();
  };
  const auto add_layer = [&](CLI::App* sub, const char* what) {
    sub->add_option("--layer", layer, what)->check(CLI::Range(0, 7))->default_val(0);
  };

  CLI::App* info = app.add_subcommand("info",
                                      "Print the map's sizes, counts, layers, anims, "
                                      "brushes, author text and chunks");
  add_file(info);
  info->add_flag("--json", json, "Print JSON instead of text");
  info->callback([&] { status = run_info(file, json); });

  CLI::App* check = app.add_subcommand(
      "check", "List every problem that makes the editor refuse the file (exit 1 if any)");
  add_file(check);
  check->callback([&] { status = run_check(file); });

  std::string generic;
  CLI::App* exp = app.add_subcommand(
      "export",
      "Write the editor's side files GENERIC.CMA, .ABD, .GFX, .MAR and .TGA (all of "
      "them when none is chosen); GENERIC is cut at its first '.' as EXPORT does");
  add_file(exp);
  exp->add_option("GENERIC", generic, "Generic name of the side files")->required();
  exp->add_flag("--cma", side.cma, "Colour map");
  exp->add_flag("--abd", side.abd, "Anim and block data");
  exp->add_flag("--gfx", side.gfx, "Raw graphics");
  exp->add_flag("--mar", side.mar, "The layer's cells");
  exp->add_flag("--tga", side.tga, "Sheet of every graphic as a TGA picture");
  exp->add_option("--per-row", side.per_row, "Graphics in one row of the TGA sheet")
      ->check(CLI::Range(1, 9999))
      ->default_val(20);
  add_layer(exp, "Layer MAR holds");
  exp->callback([&] {
    side.layer = layer;
    status = run_export(file, generic, side);
  });

  CLI::App* render = app.add_subcommand(
      "render", "Draw a whole layer as the editor's map dump does, to a .png or .tga picture");
  add_file(render);
  render->add_option("OUT", out, "Picture file (.png or .tga)")->required();
  add_layer(render, "Layer to draw");
  render->callback([&] { status = run_render(file, out, layer); });

  CLI::App* tmx = app.add_subcommand("to-tmx", "Convert to a Tiled map (TMX, format 1.8)");
  tmx->footer(kTiledNotes);
  add_file(tmx);
  tmx->add_option("OUT", out, "TMX file")->required();
  tmx->callback([&] { status = run_to_tmx(file, out); });

  CLI::App* tjson = app.add_subcommand("to-json", "Convert to a Tiled map (JSON, format 1.8)");
  tjson->footer(kTiledNotes);
  add_file(tjson);
  tjson->add_option("OUT", out, "JSON file, or - for standard output")->required();
  tjson->callback([&] { status = run_to_json(file, out); });

  std::string tiled_map;
  int depth = 0;
  CLI::App* from = app.add_subcommand("from-tmx", "Convert a Tiled map (TMX or JSON) to a map file");
  from->footer(
      "A map that to-tmx or to-json wrote comes back whole. Any other orthogonal map: each "
      "distinct tile becomes a block structure, an animated tile a LOOPF anim, tile layers "
      "layers 0..7; see the README for the rest and for what is refused. OUT's old file is kept "
      "under its .BAK name, as when the editor saves.");
  from->add_option("IN", tiled_map, "Tiled map (.tmx, .json, .tmj)")->required();
  from->add_option("OUT", out, "Map file to write")->required();
  from->add_option("--depth", depth, "Colour depth of the graphics (default 16)")
      ->check(CLI::IsMember({8, 15, 16, 24, 32}));
  from->callback([&] { status = run_from_tmx(tiled_map, out, depth); });

  if (!start_headless_allegro()) {
    std::fprintf(stderr, "zorwick-tool: Allegro cannot start\n");
    return kExitBadInput;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }
  return status;
}
