// zorwick-tool: the map files of the Zorwick editor from the command line,
// for build scripts, CI and other editors. Exit status 0 on success, 1 for
// a problem with an input or output file, 2 for a usage error. An output
// named "-" is standard output.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "tool/check.h"
#include "tool/export_side.h"
#include "tool/from_tmx.h"
#include "tool/info.h"
#include "tool/output_check.h"
#include "tool/render.h"
#include "tool/tiled_map.h"
#include "tool/tool_map.h"

namespace {

// Help footer shared by to-tmx and to-json.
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

// The picture formats --format names.
const std::map<std::string, PictureFormat> kFormatNames{{"png", PictureFormat::kPng},
                                                        {"tga", PictureFormat::kTga}};

// The first word that is not an option names the subcommand; one that names
// none is refused by name (the parser would only say that one is missing).
bool subcommand_is_known(const CLI::App& app, int argc, char** argv) {
  // Runs on the raw arguments, before the parser. A command line of options alone, such as
  // --version, or an empty one falls through to true and is left to the parser.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::string names;
    // The empty filter makes CLI11 list all declared subcommands; called without an argument, it
    // would list only those already parsed, and nothing is parsed yet.
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == argv[i]) return true;
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    std::fprintf(stderr, "zorwick-tool: unknown subcommand '%s' (one of %s)\n", argv[i],
                 names.c_str());
    return false;
  }
  return true;
}

// Shows a positional by its name alone, for one whose name says how many
// words it takes ("FILE... GENERIC"), where the usual marks would add a
// "..." and a type to it.
class NamedPositionals : public CLI::Formatter {
 public:
  // The usage line: the bare name for a positional, the library's usual form for anything else.
  std::string make_option_usage(const CLI::Option* opt) const override {
    return opt->get_positional() ? opt->get_name() : CLI::Formatter::make_option_usage(opt);
  }
  // The text after the name in the option list: a positional keeps only its REQUIRED mark.
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (!opt->get_positional()) return CLI::Formatter::make_option_opts(opt);
    return opt->get_required() ? " " + get_label("REQUIRED") : std::string();
  }
};

// The worse of two statuses: a usage error over a bad input over success.
int worse(int a, int b) { return std::max(a, b); }

// Side files of several maps go into a folder, each named after its map
// file ("maps/level1.fmp" -> "DIR/level1"). False when two maps of one name
// would write over each other's files.
bool generic_names_in(const std::string& dir, const std::vector<std::string>& maps,
                      std::vector<std::string>* generics) {
  // Stems are compared without their folders, so "a/level1.fmp" and "b/level1.fmp" clash. On
  // success `generics` has gained one entry per map in the order of `maps`, which the export loop
  // relies on to pair them by index. After a clash it may be partly filled, and the caller drops
  // it.
  std::set<std::string> seen;
  for (const std::string& map : maps) {
    const std::string name = std::filesystem::path(map).stem().string();
    if (!seen.insert(name).second) {
      std::fprintf(stderr, "zorwick-tool: two maps named %s would share their side files\n",
                   name.c_str());
      return false;
    }
    generics->push_back((std::filesystem::path(dir) / name).string());
  }
  return true;
}

}  // namespace

// Declares the subcommands with their options bound to the locals below, then starts Allegro,
// checks the subcommand's name and parses. The work itself happens inside app.parse, which runs
// the chosen subcommand's callback; the callback leaves its result in `status`. The callbacks
// capture these locals by reference, so they must stay alive until parse returns.
int main(int argc, char** argv) {
  CLI::App app{"Reads, checks, exports, renders and converts Zorwick map files.", "zorwick-tool"};
  // Exactly one subcommand per run, which is why several of them can share `file`, `out`, `files`
  // and `layer`.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("zorwick-tool ") + ZORWICK_VERSION);
  int layer = 0;
  std::string file, out;
  std::vector<std::string> files;
  bool json = false;
  SideFileChoice side;
  int status = kExitOk;
  const auto add_file = [&](CLI::App* sub) {
    sub->add_option("FILE", file, "Map file")->required();
  };
  const auto add_files = [&](CLI::App* sub) {
    sub->add_option("FILE", files, "Map files")->required();
  };
  const auto add_layer = [&](CLI::App* sub, const char* what) {
    // Returns the option so that render can declare it incompatible with --layers.
    return sub->add_option("--layer", layer, what)->check(CLI::Range(0, 7))->default_val(0);
  };

  CLI::App* info = app.add_subcommand("info",
                                      "Print each map's sizes, counts, layers, anims, "
                                      "brushes, author text and chunks");
  add_files(info);
  info->add_flag("--json", json, "Print JSON instead of text (an array for several maps)");
  info->callback([&] { status = run_info(files, json); });

  CLI::App* check = app.add_subcommand(
      "check",
      "List every problem that makes the editor refuse each file (exit 1 if any file has one)");
  add_files(check);
  check->callback([&] {
    // Goes through all files even after a bad one; the exit status is the worst seen.
    for (const std::string& f : files) {
      set_file_in_hand(f);
      status = worse(status, run_check(f));
    }
  });

  // Takes the map names and the closing generic name or folder together; the callback splits off
  // the last word.
  std::vector<std::string> export_args;
  CLI::App* exp = app.add_subcommand(
      "export",
      "Write the editor's side files GENERIC.CMA, .ABD, .GFX, .MAR and .TGA (all of "
      "them when none is chosen); GENERIC is cut at its first '.' as EXPORT does. Given "
      "several maps, the last argument is a folder and each map's files are named after it");
  // At least two words with no upper limit, so the callback can count on a last word and at least
  // one map before it. The empty type name keeps a type mark out of the help.
  exp->add_option("FILE... GENERIC", export_args,
                  "A map file and the generic name of its side files, or map files and a folder")
      ->type_name("")
      ->expected(2, -1)
      ->required();
  exp->formatter(std::make_shared<NamedPositionals>());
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
    // Copied here rather than at declaration, because `layer` gets its value only during parsing.
    side.layer = layer;
    const std::vector<std::string> maps(export_args.begin(), export_args.end() - 1);
    std::vector<std::string> generics;
    // With one map the last word is a generic name and is passed on as typed. With several it must
    // be an existing folder: "export a.fmp b.fmp DIR" gives the generic names DIR/a and DIR/b.
    if (maps.size() == 1) {
      generics.push_back(export_args.back());
    } else if (!std::filesystem::is_directory(export_args.back())) {
      std::fprintf(stderr, "%s: %s, for the side files of several maps\n",
                   export_args.back().c_str(),
                   std::filesystem::exists(export_args.back()) ? "not a folder" : "no such folder");
      status = kExitUsage;
      return;
    } else if (!generic_names_in(export_args.back(), maps, &generics)) {
      status = kExitUsage;
      return;
    }
    // The outputs of all maps are collected and compared with all inputs before the first export,
    // so that a clash with a later map is found before anything is written.
    std::vector<std::string> outputs;
    for (const std::string& generic : generics)
      for (const std::string& name : export_outputs(generic, side)) outputs.push_back(name);
    if (!outputs_apart_from_inputs(maps, outputs)) {
      status = kExitBadInput;
      return;
    }
    // A map that fails does not stop the rest; the worst status is kept.
    for (size_t i = 0; i < maps.size(); ++i)
      status = worse(status, run_export(maps[i], generics[i], side));
  });

  RenderChoice pictured;
  std::string format_name;
  CLI::App* render = app.add_subcommand(
      "render",
      "Draw a layer as the editor's map dump does (or several, stacked) to a .png or .tga "
      "picture, or to standard output");
  add_file(render);
  render->add_option("OUT", out, "Picture file (.png or .tga), or - for standard output")
      ->required();
  CLI::Option* one_layer = add_layer(render, "Layer to draw");
  // The comma delimiter turns "0,2" into layers 0 and 2, each checked for range; giving --layer as
  // well is a usage error.
  render
      ->add_option("--layers", pictured.layers,
                   "Layers to draw bottom to top, as 0,1,...; the transparent pixels of each "
                   "show the ones below")
      ->delimiter(',')
      ->check(CLI::Range(0, 7))
      ->excludes(one_layer);
  render->add_option("--scale", pictured.scale, "Draw every pixel N x N")
      ->check(CLI::Range(1, 64))
      ->default_val(1);
  render->add_flag("--block0-empty", pictured.block0_empty,
                   "Block 0 draws nothing, and every layer lets its transparent pixels through "
                   "(the picture has an alpha channel)");
  // IsMember accepts only the keys of kFormatNames, so the lookup by at() in the callback finds
  // its entry.
  render->add_option("--format", format_name, "png or tga, whatever OUT's name (png for -)")
      ->check(CLI::IsMember(kFormatNames));
  render->callback([&] {
    // Without --layers the list is the single --layer value, 0 by default, so run_render gets a
    // list either way. The format is set only when named; otherwise it keeps the default of
    // RenderChoice.
    if (render->count("--layers") == 0) pictured.layers = {layer};
    if (!format_name.empty()) pictured.format = kFormatNames.at(format_name);
    status =
        outputs_apart_from_inputs({file}, {out}) ? run_render(file, out, pictured) : kExitBadInput;
  });

  // Shared by to-tmx and to-json, of which at most one runs.
  bool tiled_block0_empty = false;
  const auto add_block0_empty = [&](CLI::App* sub) {
    sub->add_flag("--block0-empty", tiled_block0_empty,
                  "Cells of block 0 are empty (GID 0), so that stacked layers show through");
  };
  CLI::App* tmx = app.add_subcommand("to-tmx", "Convert to a Tiled map (TMX, format 1.8)");
  tmx->footer(kTiledNotes);
  add_file(tmx);
  tmx->add_option("OUT", out, "TMX file, or - for standard output")->required();
  add_block0_empty(tmx);
  tmx->callback([&] {
    // The outputs checked are more than OUT, since tileset pictures are written too; FILE is
    // passed along because their names come from it when OUT is "-".
    status = outputs_apart_from_inputs({file}, tiled_outputs(file, out))
                 ? run_to_tmx(file, out, tiled_block0_empty)
                 : kExitBadInput;
  });

  CLI::App* tjson = app.add_subcommand("to-json", "Convert to a Tiled map (JSON, format 1.8)");
  tjson->footer(kTiledNotes);
  add_file(tjson);
  tjson->add_option("OUT", out, "JSON file, or - for standard output")->required();
  add_block0_empty(tjson);
  tjson->callback([&] {
    status = outputs_apart_from_inputs({file}, tiled_outputs(file, out))
                 ? run_to_json(file, out, tiled_block0_empty)
                 : kExitBadInput;
  });

  std::string tiled_map;
  // 0 stands for no --depth given, as the option itself refuses 0; the conversion then picks the
  // depth.
  int depth = 0;
  CLI::App* from =
      app.add_subcommand("from-tmx", "Convert a Tiled map (TMX or JSON) to a map file");
  from->footer(
      "A map that to-tmx or to-json wrote comes back whole. Any other orthogonal map: each "
      "distinct tile becomes a block structure, an animated tile a LOOPF anim, tile layers "
      "layers 0..7; see docs/zorwick-tool.md (beside the README) for the rest and for what is "
      "refused. OUT's old file is "
      "kept under its .BAK name, as when the editor saves.");
  from->add_option("IN", tiled_map, "Tiled map (.tmx, .json, .tmj)")->required();
  from->add_option("OUT", out, "Map file to write")->required();
  from->add_option("--depth", depth, "Colour depth of the graphics (default 16)")
      ->check(CLI::IsMember({8, 15, 16, 24, 32}));
  // OUT is not compared with the inputs here as in the other subcommands: a Tiled map can name
  // further tilesets and pictures, which are known only once it is read, so the conversion makes
  // that check.
  from->callback([&] {
    set_file_in_hand(tiled_map);
    status = run_from_tmx(tiled_map, out, depth);
  });

  // Must come before app.parse, since the callbacks that work on maps run inside it.
  if (!start_headless_allegro()) {
    std::fprintf(stderr, "zorwick-tool: Allegro cannot start\n");
    return kExitBadInput;
  }
  // Comes before parsing so that a mistyped subcommand is reported by its name along with the list
  // of valid ones.
  if (!subcommand_is_known(app, argc, argv)) return kExitUsage;
  try {
    app.parse(argc, argv);
  } catch (const std::bad_alloc&) {
    // Whatever the subcommand was doing is given up; what it wrote is left
    // as its own writers leave a failure (every output takes its name only
    // once complete).
    const std::string& in_hand = file_in_hand();
    // The file name is added only if one was recorded before memory ran out.
    std::fprintf(stderr, "zorwick-tool: out of memory%s\n",
                 in_hand.empty() ? "" : (" (" + in_hand + ")").c_str());
    return kExitBadInput;
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests arrive as exceptions derived from CLI::ParseError, so they must be
    // caught ahead of it; otherwise they would end with the usage status. app.exit prints the text
    // and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called for its message alone: the library's own code for the error is dropped in favour of
    // the tool's usage status.
    app.exit(e);
    return kExitUsage;
  }
  // Whatever the callback stored.
  return status;
}
