// from-tmx of the layer shapes and encodings Tiled writes besides a full
// layer in CSV: zstd data, layers smaller than the map (padded with empty
// cells), layers and groups offset by whole cells, and old JSON maps
// without "type"; and the refusals of what cannot be held: offsets of part
// of a cell, layers reaching past the map, damaged zstd data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "tool/tool_run.h"

namespace {

using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

// Four opaque 8 x 8 tiles of distinct colours: GID g becomes block g in a
// map whose tiles are first met in GID order.
const char kTileset[] =
    " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
    "columns=\"4\">\n  <image source=\"set.png\" width=\"32\" height=\"8\"/>\n </tileset>\n";

// A 4 x 3 map of 8 x 8 tiles holding `layers`.
std::string map_of(const std::string& layers, int w = 4, int h = 3) {
  // The tileset always comes along, so `layers` can use GIDs 1 to 4 without declaring anything.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
         "orientation=\"orthogonal\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" tilewidth=\"8\" tileheight=\"8\">\n" + kTileset + layers + "</map>\n";
}

// The name is always "a", which the refusals quote. `more` adds attributes such as offsets, and
// `encoding` replaces the whole encoding text, compression included. The data is not checked
// against the size.
std::string layer(int w, int h, const std::string& data, const std::string& more = "",
                  const std::string& encoding = "encoding=\"csv\"") {
  return " <layer name=\"a\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" " + more + "><data " + encoding + ">" + data + "</data></layer>\n";
}

// The same tileset as kTileset, for JSON maps. It has no comma at either end, so the caller puts
// them in.
const char kTilesetJson[] =
    "\"tilesets\": [{\"firstgid\": 1, \"name\": \"t\", \"tilewidth\": 8, \"tileheight\": 8, "
    "\"tilecount\": 4, \"columns\": 4, \"image\": \"set.png\", \"imagewidth\": 32, "
    "\"imageheight\": 8}]";

// The tool converts in a process of its own, and the result is then loaded into this process's
// project, which is why that is reset after each test.
class TiledShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each rectangle covers one tile, both corners included: 8,0 to 15,7 is the second. The first
    // tile keeps the background red.
    const tool_test::Run r = run_command(
        "convert -size 32x8 xc:'rgb(200,0,0)' -fill 'rgb(0,160,0)' -draw 'rectangle 8,0 15,7' "
        "-fill 'rgb(0,0,248)' -draw 'rectangle 16,0 23,7' -fill white -draw 'rectangle 24,0 31,7' "
        "PNG24:" +
        shell_word(dir_ / "set.png"));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  void TearDown() override { reset_project(); }
  tool_test::Run convert(const std::string& name, const std::string& text) {
    const std::string in = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before the tool starts.
    std::ofstream(in, std::ios::binary) << text;
    // The map of the case before must go: otherwise blocks() could load it after a failed run, and
    // the refusals could not tell whether this run had written one.
    std::filesystem::remove(dir_ / "m.fmp");
    return run_tool("from-tmx " + shell_word(in) + " " + shell_word(dir_ / "m.fmp") +
                    " --depth 24");
  }
  // Layer 0 of the converted map, as block numbers (0 for the empty cell).
  std::vector<int> blocks() {
    // load_map reads the file named in the project, so the name is set first.
    map_test::set_map_file_name(dir_ / "m.fmp");
    EXPECT_EQ(load_map(), 0);
    std::vector<int> out;
    const int16_t* cells = project.layers[0].get();
    // A layer that is not there gives an empty list, which then fails the comparison instead of
    // reading through null. Cells hold a block's number times kBlockRecordSize, so the division
    // gives the number back.
    for (size_t i = 0; cells && i < layer_cell_count(); ++i)
      out.push_back(cells[i] / kBlockRecordSize);
    return out;
  }
  map_test::ScratchDir dir_;
};

// Each case is converted, loaded and compared cell by cell, row after row from the top left.
TEST_F(TiledShapes, LayersTakeTheirPlaceInTheMap) {
  struct Case {
    const char* what;
    const char* name;
    std::string document;
    std::vector<int> expected;  // 4 x 3 block numbers
  };
  const std::string zstd12 = "KLUv/QBYFQEAwAEAAAACAAAAAwAAAAQDAQABAAAAAQAAAAMAuI03M3vmvg==";
  // An offset in pixels is divided by the tile size. Offsets of 8 and 8 move a layer one column
  // and one row, so its first cell lands at 1 * 4 + 1 = 5. In the group case 16 - 8 = 8 gives
  // column 1 and 16 gives row 2, so the first cell lands at 2 * 4 + 1 = 9.
  const Case cases[] = {
      {"zstd", "z.tmx",
       map_of(layer(4, 3, zstd12, "", "encoding=\"base64\" compression=\"zstd\"")),
       {1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 1}},
      {"smaller layer, from the top left", "s.tmx", map_of(layer(2, 2, "1,2,3,4")),
       {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0}},
      {"offset by whole cells", "o.tmx",
       map_of(layer(2, 2, "1,2,3,4", "offsetx=\"8\" offsety=\"8\"")),
       {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}},
      {"a group's offset added to its layer's", "g.tmx",
       map_of(" <group offsetx=\"16\">\n" +
              layer(2, 1, "1,2", "offsetx=\"-8\" offsety=\"16\"") + " </group>\n"),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0}},
      {"old JSON without type, an offset layer", "old.json",
       std::string("{\"width\": 4, \"height\": 3, \"tilewidth\": 8, \"tileheight\": 8, "
                   "\"orientation\": \"orthogonal\", ") +
           kTilesetJson +
           ", \"layers\": [{\"type\": \"tilelayer\", \"name\": \"a\", \"width\": 2, "
           "\"height\": 1, \"offsetx\": 16.0, \"offsety\": 0, \"data\": [1, 2]}]}",
       {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const tool_test::Run r = convert(c.name, c.document);
    // This stops the test, as there would be no map for blocks() to load.
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
    EXPECT_EQ(blocks(), c.expected) << c.what;
    // The next case is loaded into an empty project.
    reset_project();
  }
}

// Each case is one step outside what the test above converts, and must end with status 1, its
// reason and no map file.
TEST_F(TiledShapes, WhatCannotBeHeldIsRefused) {
  struct Case {
    const char* what;
    const char* name;
    std::string document;
    const char* expected;
  };
  const std::string zstd12 = "KLUv/QBYFQEAwAEAAAACAAAAAwAAAAQDAQABAAAAAQAAAAMAuI03M3vmvg==";
  const std::string zstd_enc = "encoding=\"base64\" compression=\"zstd\"";
  std::string damaged = zstd12;
  damaged[1] = 'M';  // no zstd frame any more
  // An offset of 24 pixels is 3 cells, and 3 + 2 columns pass the map's 4; -8 is row -1. 1e308 is
  // a finite number but far too large for any integer type, so it must be refused before it
  // becomes a count of cells. The zstd data that fills 4 x 3 cells above is given to a 2 x 1 layer
  // here.
  const Case cases[] = {
      {"part of a cell", "p.tmx", map_of(layer(2, 2, "1,2,3,4", "offsetx=\"4\"")),
       "layer \"a\" is offset by 4, 0 pixels: only whole cells of 8 x 8 pixels convert"},
      {"not a number", "n.json",
       std::string("{\"type\": \"map\", \"width\": 4, \"height\": 3, \"tilewidth\": 8, "
                   "\"tileheight\": 8, ") +
           kTilesetJson +
           ", \"layers\": [{\"type\": \"tilelayer\", \"name\": \"a\", \"width\": 1, "
           "\"height\": 1, \"offsetx\": 1e308, \"offsety\": 1e308, \"data\": [1]}]}",
       "layer \"a\" is offset by 1e+308, 1e+308 pixels"},
      {"past the right edge", "r.tmx", map_of(layer(2, 2, "1,2,3,4", "offsetx=\"24\"")),
       "layer \"a\" is 2 x 2 tiles, the map 4 x 3 (the layer offset by 3, 0 cells)"},
      {"above the top", "t.tmx", map_of(layer(2, 2, "1,2,3,4", "offsety=\"-8\"")),
       "layer \"a\" is 2 x 2 tiles, the map 4 x 3 (the layer offset by 0, -1 cells)"},
      {"larger than the map", "l.tmx", map_of(layer(5, 1, "1,2,3,4,1")),
       "layer \"a\" is 5 x 1 tiles, the map 4 x 3"},
      {"damaged zstd", "d.tmx", map_of(layer(4, 3, damaged, "", zstd_enc)),
       "layer \"a\": damaged zstd data"},
      {"bytes after the zstd frame", "b.tmx",
       map_of(layer(4, 3, "KLUv/QBYFQEAwAEAAAACAAAAAwAAAAQDAQABAAAAAQAAAAMAuI03M3vmvgAA", "",
                    zstd_enc)),
       "layer \"a\": damaged zstd data"},
      {"zstd of another size", "w.tmx", map_of(layer(2, 1, zstd12, "", zstd_enc), 2, 1),
       "layer \"a\":"},
      {"a JSON tileset without type", "ts.json",
       "{\"name\": \"t\", \"tilewidth\": 8, \"tileheight\": 8, \"image\": \"set.png\"}",
       "not a Tiled map"},
  };
  for (const Case& c : cases) {
    const tool_test::Run r = convert(c.name, c.document);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out;
    // convert removed any earlier map, so one found here would come from this run.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "m.fmp")) << c.what;
  }
}

}  // namespace
