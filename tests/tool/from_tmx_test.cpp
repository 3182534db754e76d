// zorwick-tool from-tmx run as a program: our own maps come back whole
// through to-tmx and to-json; Tiled maps written here become the blocks,
// anims, layers and text the README promises; what a map file cannot hold
// is refused, naming the reason, with nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "tool/tool_run.h"

namespace {

using map_test::Bytes;
using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

// A project that uses every part of the model a map file holds, at any
// depth and block size: graphics of varied bytes with transparent pixels,
// block structures with every field, anims of every type (one without
// frames), layers 0, 3 and 7, two brushes, every editor setting and author
// text beyond ASCII. The bits that carry no colour (bit 15 at depth 15, the
// first byte at 32) are 0, as the editor writes them.
void make_rich_project(int depth, int bw, int bh) {
  // 13 x 7 gives 91 cells, enough for each of the cell patterns below to run through all of its
  // blocks and anims.
  map_builder::start_project(13, 7, bw, bh, depth);
  project.screen_width = 320;
  project.screen_height = 240;
  project.panel_height = 16;
  project.view_x = 2;
  project.view_y = 1;
  project.block_strip_first = 3;
  project.graphic_strip_first = 1;
  project.current_block = 4;
  project.preview_speed = 2;
  project.ui_ink_colour = 7;
  // The cast keeps the low eight bits, so entry 37, which works out at 262, is stored as 6.
  for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(i * 7 + 3);
  const int bpp = bytes_per_pixel(depth);
  // g[0] stays 0, the offset of the empty graphic. The others receive the byte offsets that block
  // structures store in place of graphic numbers.
  int32_t g[6] = {0};
  for (int n = 1; n < 6; ++n) {
    uint8_t* px = map_builder::add_graphic(&g[n]);
    // The term in n keeps the graphics apart and the term in k varies the bytes within one:
    // graphic 1 starts 53, 64, 75 and graphic 2 starts 106, 117, 128.
    for (int k = 0; k < graphic_size(); ++k) px[k] = static_cast<uint8_t>(n * 53 + k * 11);
    for (int p = 0; p < bw * bh; ++p) {
      uint8_t* q = px + p * bpp;
      // Pixels lie high byte first, so bit 15 of a 15-bit pixel is the top bit of q[0].
      if (depth == 15) q[0] &= 0x7F;
      if (depth == 32) q[0] = 0;
      // The holes are shifted from graphic to graphic: graphic 1 has them at pixels 1, 6, 11 and
      // so on, graphic 5 at 0, 5, 10.
      if (p % 5 == n % 5) {  // some transparent pixels
        static const std::vector<std::vector<uint8_t>> kPink = {
            {0}, {0x7C, 0x1F}, {0xF8, 0x1F}, {0xFF, 0, 0xFF}, {0, 0xFF, 0, 0xFF}};
        // Picks the kPink row whose length is bpp. Depths 15 and 16 both take two bytes but need
        // rows of their own, since the transparent colour is 0x7C1F in one and 0xF81F in the
        // other.
        const int d = depth == 8 ? 0 : depth == 15 ? 1 : depth == 16 ? 2 : depth == 24 ? 3 : 4;
        std::memcpy(q, kPink[d].data(), bpp);
      }
    }
  }
  // The first four values are graphic offsets, then come the user fields, and the flags are last.
  // The five blocks become 1 to 5 after the empty block 0. Between them they fill each of the four
  // graphic positions and set top bits that a signed or narrower reading would lose.
  map_builder::add_block({g[1], 0, 0, 0, 0x11223344, 0xFFFFFFFE, 0x99AA, 0xBBCC, 1, 2, 0xFF, 0x0F});
  map_builder::add_block({g[2], g[3], 0, 0, 0, 0x80000000, 0, 0, 0, 0, 0, 0x81});
  map_builder::add_block({g[3], g[1], g[2], g[5], 7, 0, 0, 0xFFFF, 0, 0, 0, 0});
  map_builder::add_block({0, g[4], 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0xF0});
  map_builder::add_block({g[5], 0, 0, g[4], 0, 0, 0, 0, 0, 0, 0, 0});
  // Each row gives type, delay, reference block and frames, and the rows become anims 0 to 6 in
  // this order. The frames name the blocks added above.
  map_builder::set_anims({{kAnimLoopF, 2, 1, {1, 2, 3}},
                          {kAnimLoopR, 0, 4, {4, 2}},
                          {kAnimOnce, 5, 2, {5}},
                          {kAnimOnceH, 1, 3, {1, 1, 2}},
                          {kAnimPpFwd, 9, 5, {2, 3, 4, 5}},
                          {kAnimPpRev, 99, 0, {3, 4}},
                          {kAnimNone, 3, 3, {}}});
  // This is a copy of the record, so the user byte reaches the project only through
  // store_anim_record.
  AnimRecord a = anim_record(4);
  a.user_byte = 0x5A;
  store_anim_record(4, a);
  // Every fourth cell is an anim. As 4 and 7 share no factor, cells 3, 7, 11, 15, 19, 23 and 27
  // show anims 3, 0, 4, 1, 5, 2 and 6, which is all of them.
  for (size_t i = 0; i < layer_cell_count(); ++i)
    project.layers[0][i] = i % 4 == 3 ? anim_cell(static_cast<int>(i % 7)) : block_cell(i % 6);
  // Slots 1, 2 and 4 to 6 stay absent, so a round trip that packed the layers into the lowest
  // slots would change the file.
  int16_t* l3 = map_builder::add_layer(3);
  int16_t* l7 = map_builder::add_layer(7);
  for (size_t i = 0; i < layer_cell_count(); ++i) {
    // Runs 0, 5, 4, 3, 2, 1, so this layer's cells cannot be mistaken for those of layer 0.
    l3[i] = block_cell(static_cast<int>((i * 5) % 6));
    // Anim 6 is the one without frames; cells that refer to it must come back like the others.
    l7[i] = i % 2 ? anim_cell(6) : block_cell(0);
  }
  // The arguments are the brush's number, width and height, then its cells row by row.
  map_builder::set_brush(2, 2, 1, {block_cell(5), anim_cell(3)});
  map_builder::set_brush(6, 1, 3, {0, block_cell(2), anim_cell(0)});
  // The texts are Latin-1, one byte a character. The ampersand, angle brackets and quotes in the
  // fields that follow have to be escaped in XML or JSON to survive.
  std::strcpy(project.author_name, "Zo\xEB \xC6sop");
  std::strcpy(project.project_info_1, "caf\xE9 & <bar>");
  std::strcpy(project.project_info_3, "\"quoted\" \xFF");
}

// The base of the tests here: a scratch folder for each test, the converter run as its own
// process, and a way to load its result into this process's project for inspection. What the tool
// does reaches the test only through files, exit status and printed text.
class FromTmx : public ::testing::Test {
 protected:
  // The project is shared by the whole test process, so what a test built or loaded must not reach
  // the next one.
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }
  // Loads a converted map file into the project.
  void load(const std::string& path) {
    // load_map takes no path: it reads the file whose name was set just before, so the order of
    // these two calls matters.
    map_test::set_map_file_name(path);
    ASSERT_EQ(load_map(), 0) << path;
  }
  // Gives the run's status and output unchecked, since some tests expect success and others a
  // refusal.
  tool_test::Run from_tmx(const std::string& in, const std::string& out,
                          const std::string& options = "") {
    // The paths are quoted for the shell but the options are not, so that "--depth 24" arrives as
    // two arguments.
    return run_tool("from-tmx " + shell_word(in) + " " + shell_word(out) + " " + options);
  }
  // dir_ / "name" gives the full path as a string. Pictures and maps go into the same folder, so a
  // tileset can name its picture without a path.
  map_test::ScratchDir dir_;
};

// Status 2 stands for a wrong command line, against 1 for an input that is refused. Neither 12 nor
// 0 is a depth a map can have, and IN is a mere word, so the complaint is about the arguments and
// not the input.
TEST_F(FromTmx, UsageErrorsExitWithTwo) {
  for (const char* args :
       {"from-tmx", "from-tmx IN", "from-tmx IN OUT --depth 12", "from-tmx IN OUT --depth 0"}) {
    const tool_test::Run r = run_tool(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
  }
  const tool_test::Run help = run_tool("from-tmx --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--depth"), std::string::npos) << help.out;
  // OUT is a relative name, so this looks in the working directory of the test rather than in its
  // scratch folder.
  EXPECT_FALSE(std::filesystem::exists("OUT"));
}

// Through either file the map file comes back byte for byte, at every depth
// and at several block sizes.
TEST_F(FromTmx, OurOwnMapsComeBackByteForByte) {
  // Covers the smallest block side, 8, a common square, and blocks that are wider than high and
  // higher than wide, so that swapped sides would show.
  struct Size {
    int w, h;
  };
  // Five depths, four sizes and two formats make 40 round trips. `what` names the one that failed.
  for (const int depth : {8, 15, 16, 24, 32})
    for (const Size s : {Size{8, 8}, Size{16, 16}, Size{32, 8}, Size{24, 40}})
      for (const char* format : {"tmx", "json"}) {
        const std::string what = std::to_string(depth) + " bits, " + std::to_string(s.w) + " x " +
                                 std::to_string(s.h) + ", " + format;
        // Built anew in each round, because the project is reset as soon as it has been saved.
        make_rich_project(depth, s.w, s.h);
        const std::string original = dir_ / "rich.fmp";
        // save_to also returns the bytes it saved, which are what the round trip has to give back.
        const Bytes bytes = map_test::save_to(original);
        reset_project();
        const std::string tiled = dir_ / (std::string("rich.") + format);
        const tool_test::Run to = run_tool("to-" + std::string(format) + " " +
                                           shell_word(original) + " " + shell_word(tiled));
        ASSERT_EQ(to.status, 0) << what << "\n" << to.out;
        const std::string back = dir_ / "back.fmp";
        // Takes away the result of the round before, so that the comparison below cannot be met by
        // an old file. In the first round there is none, and remove then just returns false.
        std::filesystem::remove(back);
        const tool_test::Run from = from_tmx(tiled, back);
        ASSERT_EQ(from.status, 0) << what << "\n" << from.out;
        // A conversion that loses nothing has nothing to report, so even a warning fails the test.
        EXPECT_EQ(from.out, "") << what;
        EXPECT_EQ(map_test::read_file(back), bytes) << what;
      }
}

// What the pictures cannot carry: the bits of a pixel that take no part in
// its colour, and in TMX the control characters XML cannot hold.
TEST_F(FromTmx, TheRoundTripDropsOnlyWhatCarriesNothing) {
  // One pixel byte and one author text for each case, with what each must be after the trip.
  struct Case {
    int depth;
    uint8_t first_byte, comes_back;  // of graphic 1's first pixel
    const char* format;
    const char* author;
    const char* author_back;
  };
  // At 32 bits the first byte carries no colour and returns as 0. At 15 bits 0xFC loses bit 15 and
  // becomes 0x7C. At 24 bits the byte is the red value and stays. JSON can escape the control
  // character 1, while XML has to drop it but keeps the tab. The literals are split because
  // "\x01b" would be read as a single escape.
  const Case cases[] = {
      {32, 0x55, 0x00, "json",
       "a\x01"
       "b",
       "a\x01"
       "b"},
      {15, 0xFC, 0x7C, "tmx",
       "a\x01"
       "b\tc",
       "ab\tc"},
      {24, 0x55, 0x55, "tmx", "plain", "plain"},
  };
  for (const Case& c : cases) {
    make_rich_project(c.depth, 8, 8);
    // Graphic 0 fills the first graphic_size() bytes, so this index is the first byte of graphic
    // 1: byte 256 for 8 x 8 pixels at 32 bits. That pixel is not one of the transparent ones, so
    // the change alters an ordinary colour.
    project.graphics[graphic_size()] = c.first_byte;
    std::strcpy(project.author_name, c.author);
    const std::string original = dir_ / "map.fmp", tiled = dir_ / (std::string("map.") + c.format);
    map_test::save_to(original);
    reset_project();
    ASSERT_EQ(run_tool(std::string("to-") + c.format + " " + shell_word(original) + " " +
                       shell_word(tiled))
                  .status,
              0);
    const std::string back = dir_ / "back.fmp";
    ASSERT_EQ(from_tmx(tiled, back).status, 0);
    load(back);
    // The same index still finds the pixel because the graphics come back in their old order.
    EXPECT_EQ(project.graphics[graphic_size()], c.comes_back) << c.depth;
    EXPECT_STREQ(project.author_name, c.author_back) << c.depth;
  }
}

// The file OUT was is kept under the editor's backup name.
TEST_F(FromTmx, TheOldFileIsKeptAsItsBackup) {
  make_rich_project(16, 16, 16);
  const std::string original = dir_ / "map.fmp", tiled = dir_ / "map.tmx";
  map_test::save_to(original);
  reset_project();
  ASSERT_EQ(run_tool("to-tmx " + shell_word(original) + " " + shell_word(tiled)).status, 0);
  const std::string out = dir_ / "level.fmp";
  // Three bytes that are no map file: the backup must hold the old contents as they were, whatever
  // they are.
  map_test::write_file(out, Bytes{'o', 'l', 'd'});
  ASSERT_EQ(from_tmx(tiled, out).status, 0);
  // The backup's extension takes the place of .fmp instead of being added after it.
  EXPECT_EQ(map_test::read_file(dir_ / "level.BAK"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(map_test::read_file(out), map_test::read_file(original));
}

// --- ordinary Tiled maps ----------------------------------------------------

// Writes a text file.
void write_text(const std::string& path, const std::string& text) {
  // The text goes out byte for byte, which lets the same helper write UTF-8 maps, broken documents
  // and a picture file that holds no picture.
  map_test::write_file(path, Bytes(text.begin(), text.end()));
}

// A picture made by ImageMagick from its drawing arguments.
void make_picture(const std::string& path, const std::string& args) {
  // The arguments reach the shell as given, so callers quote colours and brackets themselves. The
  // path is quoted here, together with a format prefix such as "BMP3:" when the caller puts one
  // before it.
  const tool_test::Run r = run_command("convert " + args + " " + shell_word(path));
  ASSERT_EQ(r.status, 0) << r.out;
}

// Wraps tilesets, properties and layers, given as finished XML, in a map of square tiles.
// `attributes` replaces the default, so a caller who passes its own must state the orientation
// again.
std::string tmx_map(int w, int h, int tile, const std::string& inside,
                    const std::string& attributes = "orientation=\"orthogonal\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + attributes +
         " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
         std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\">\n" + inside +
         "</map>\n";
}

// The size is the layer's own and is not checked against the map or the number of cells, which
// lets the refusal tests write layers that do not match.
std::string csv_layer(const std::string& name, int w, int h, const std::string& csv) {
  return " <layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"><data encoding=\"csv\">" + csv + "</data></layer>\n";
}

// The stored bytes of one pixel of graphic g.
std::vector<uint8_t> pixel(int g, int x, int y) {
  // Depth and block size come from the project loaded at the moment of the call. At 24 bits with
  // blocks 8 wide, pixel (7, 3) starts (3 * 8 + 7) * 3 = 93 bytes into its graphic.
  const int bpp = bytes_per_pixel(project.map_depth);
  const uint8_t* p = graphic_pixels(g * graphic_size()) + (y * project.block_width + x) * bpp;
  return std::vector<uint8_t>(p, p + bpp);
}

// Turns a block's byte offset back into a graphic number: 8 x 8 graphics at 24 bits take 192
// bytes, so offset 384 is graphic 2.
int graphic_of(int32_t offset) { return offset / graphic_size(); }

// Four 8 x 8 tiles: A opaque red with a blue top-left pixel, B green with a
// transparent right half, C and D opaque grey and white. C is animated
// (A 100 ms, C 150 ms, D 100 ms) and has user fields; A has user fields.
class OrdinaryMap : public FromTmx {
 protected:
  // Antialiasing is off so that no blended colours appear at the edges and the tests can compare
  // exact values. The single blue pixel makes tile A asymmetric, which is how a mirrored copy is
  // recognised.
  void SetUp() override {
    make_picture(dir_ / "set.png",
                 "-size 32x8 xc:none +antialias -fill 'rgb(200,0,0)' -draw 'rectangle 0,0 7,7' "
                 "-fill 'rgb(0,0,248)' -draw 'point 0,0' -fill 'rgb(0,160,0)' "
                 "-draw 'rectangle 8,0 11,7' -fill 'rgb(96,96,96)' -draw 'rectangle 16,0 23,7' "
                 "-fill white -draw 'rectangle 24,0 31,7'");
  }
  // With firstgid 1 a tile's GID is its id plus 1, so A to D are GIDs 1 to 4. The fields come in
  // different forms on purpose: a negative number, a hexadecimal string without a type, and plain
  // integers. C appears in its own animation as the middle frame.
  std::string tileset() const {
    return " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
           "columns=\"4\">\n  <image source=\"set.png\" width=\"32\" height=\"8\"/>\n"
           "  <tile id=\"0\"><properties><property name=\"user1\" type=\"int\" value=\"-2\"/>"
           "<property name=\"user4\" value=\"0xBEEF\"/><property name=\"flags\" type=\"int\" "
           "value=\"9\"/></properties></tile>\n"
           "  <tile id=\"2\"><properties><property name=\"user7\" type=\"int\" value=\"5\"/>"
           "</properties><animation><frame tileid=\"0\" duration=\"100\"/>"
           "<frame tileid=\"2\" duration=\"150\"/><frame tileid=\"3\" duration=\"100\"/>"
           "</animation></tile>\n </tileset>\n";
  }
};

TEST_F(OrdinaryMap, TilesBecomeBlocksAndAnimatedTilesAnims) {
  // Row 0: A, B, C (animated), empty; row 1: A mirrored, B again, A, D.
  const std::string csv = "1,2,3,0,\n" + std::to_string(0x80000001u) + ",2,1,4";
  // In the second row's first GID, 0x80000001, the top bit is Tiled's horizontal flip and the rest
  // is GID 1. The accented author name is UTF-8 here and has to arrive as Latin-1.
  write_text(dir_ / "m.tmx",
             tmx_map(4, 2, 8,
                     " <properties><property name=\"author\" value=\"Ren\xC3\xA9\x65\"/>"
                     "<property name=\"level\" type=\"int\" value=\"3\"/></properties>\n" +
                         tileset() + csv_layer("ground", 4, 2, csv)));
  ASSERT_EQ(from_tmx(dir_ / "m.tmx", dir_ / "m.fmp", "--depth 24").status, 0);
  load(dir_ / "m.fmp");

  // Blocks in order of first use: 1 A, 2 B, 3 mirrored A; then D (a frame
  // only) and C's reference block with C's own fields.
  const int16_t* cells = project.layers[0].get();
  // Tiles A and B occur twice in the layer but get one block each, while the mirrored A needs a
  // block of its own. GID 0 becomes cell 0.
  EXPECT_EQ(std::vector<int16_t>(cells, cells + 8),
            (std::vector<int16_t>{block_cell(1), block_cell(2), anim_cell(0), 0, block_cell(3),
                                  block_cell(2), block_cell(1), block_cell(4)}));
  // Block 0 is the empty one, 1 to 3 are A, B and the mirrored A, 4 is D, 5 is C's own picture as
  // a frame, and 6 is C's reference block.
  ASSERT_EQ(project.block_count, 7);
  const BlockRecord empty = block_record(0);
  // The bitwise OR is 0 only if all four fields are 0.
  EXPECT_EQ(empty.bg_offset | empty.fg1_offset | empty.user1 | empty.flags, 0u);

  const BlockRecord a = block_record(1);
  EXPECT_EQ(a.fg1_offset, 0);  // opaque: the background alone
  EXPECT_EQ(pixel(graphic_of(a.bg_offset), 0, 0), (std::vector<uint8_t>{0, 0, 248}));
  EXPECT_EQ(pixel(graphic_of(a.bg_offset), 1, 0), (std::vector<uint8_t>{200, 0, 0}));
  // The value -2, kept as an unsigned number of 32 bits.
  EXPECT_EQ(a.user1, 0xFFFFFFFEu);
  EXPECT_EQ(a.user4, 0xBEEF);
  EXPECT_EQ(a.flags, 9);

  const BlockRecord b = block_record(2);  // holes: foreground over the empty graphic
  EXPECT_EQ(b.bg_offset, 0);
  ASSERT_NE(b.fg1_offset, 0);
  EXPECT_EQ(pixel(graphic_of(b.fg1_offset), 0, 3), (std::vector<uint8_t>{0, 160, 0}));
  // Tile B is drawn in columns 0 to 3 only, so column 7 is a hole and must hold the transparent
  // colour of depth 24.
  EXPECT_EQ(pixel(graphic_of(b.fg1_offset), 7, 3), (std::vector<uint8_t>{0xFF, 0, 0xFF}));

  const BlockRecord mirrored = block_record(3);
  // Mirroring moves the blue pixel from column 0 to column 7. The user fields and flags are those
  // of the tile it was made from.
  EXPECT_EQ(pixel(graphic_of(mirrored.bg_offset), 7, 0), (std::vector<uint8_t>{0, 0, 248}));
  EXPECT_EQ(mirrored.flags, 9);

  // C: LOOPF; 6, 9 and 6 ticks of 1/60 s are 2, 3 and 2 steps of 3 ticks.
  ASSERT_EQ(project.anim_count, 1);
  const AnimRecord c = anim_record(0);
  EXPECT_EQ(c.type, kAnimLoopF);
  // 3 ticks is the longest step that divides 6, 9 and 6, and an anim stays delay + 1 ticks on each
  // frame entry, hence 2.
  EXPECT_EQ(c.delay, 2);
  std::vector<int> frames;
  // The list runs from first_frame up to but not including end_frame, four bytes an entry. An
  // entry is the byte offset of a block record, so dividing by the record size gives the block
  // number.
  for (int32_t pos = c.first_frame; pos < c.end_frame; pos += 4)
    frames.push_back(frame_entry(pos) / kBlockRecordSize);
  EXPECT_EQ(frames, (std::vector<int>{1, 1, 5, 5, 5, 4, 4}));
  // The reference block is the entry directly before the first frame.
  const int reference = frame_entry(c.first_frame - 4) / kBlockRecordSize;
  EXPECT_EQ(reference, 6);
  // Equal offsets mean that the graphic is shared, not stored twice.
  EXPECT_EQ(block_record(reference).bg_offset,
            block_record(1).bg_offset);  // the first frame's picture
  EXPECT_EQ(block_record(reference).user7, 5);
  // The reference block borrows A's picture but not A's fields, where user1 is -2.
  EXPECT_EQ(block_record(reference).user1, 0u);

  EXPECT_STREQ(project.author_name,
               "Ren\xE9"
               "e");
  // A property that is not named after a field goes into the next free one as "name: value".
  EXPECT_STREQ(project.project_info_1, "level: 3");
  EXPECT_STREQ(project.project_info_2, "");
}

// Layer slots follow the layers' names when each is "layer N", else the
// order Tiled draws them in.
TEST_F(OrdinaryMap, LayersTakeSlotsByNameOrInOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<int> slots;
  };
  // Names decide the slots only when they are all different and include "layer 0"; otherwise the
  // layers fill the slots from 0 up in order.
  const Case cases[] = {
      {{"layer 0", "layer 5", "layer 2"}, {0, 5, 2}},
      {{"sky", "ground"}, {0, 1}},
      {{"layer 3", "layer 5"}, {0, 1}},  // no layer 0
      {{"layer 0", "layer 0"}, {0, 1}},  // the same name twice
  };
  for (const Case& c : cases) {
    std::string layers;
    // The second cell stays empty, so the first cell alone shows whether the layer was filled.
    for (size_t i = 0; i < c.names.size(); ++i)
      layers += csv_layer(c.names[i], 2, 1, std::to_string(i + 1) + ",0");
    write_text(dir_ / "m.tmx", tmx_map(2, 1, 8, tileset() + layers));
    ASSERT_EQ(from_tmx(dir_ / "m.tmx", dir_ / "m.fmp").status, 0);
    load(dir_ / "m.fmp");
    // Layer i's first cell is tile i + 1 (a block, or for tile 3 an anim).
    for (size_t i = 0; i < c.names.size(); ++i) {
      ASSERT_TRUE(project.layers[c.slots[i]]) << c.names[i];
      EXPECT_NE(project.layers[c.slots[i]][0], 0) << c.names[i];
    }
    // Counting the layers present catches one that landed in an extra slot, which the loop above
    // would not notice.
    int present = 0;
    for (const auto& l : project.layers) present += l != nullptr;
    EXPECT_EQ(present, static_cast<int>(c.names.size()));
  }
}

// At depth 8 the colour map holds the tiles' colours exactly when they are
// few, black first and white last; with more than 255, the nearest of 254
// chosen by median cut stand for them.
TEST_F(OrdinaryMap, DepthEightMakesTheColourMapOfTheTiles) {
  // Leaves out the animated tile, so the blocks are simply 1 for A, 2 for B and 3 for D.
  write_text(dir_ / "m.tmx", tmx_map(4, 1, 8, tileset() + csv_layer("a", 4, 1, "1,2,4,0")));
  ASSERT_EQ(from_tmx(dir_ / "m.tmx", dir_ / "m.fmp", "--depth 8").status, 0);
  load(dir_ / "m.fmp");
  const auto entry = [](int i) {  // of the colour map loaded now
    const uint8_t* e = project.colour_map.get() + 3 * i;
    return std::vector<uint8_t>{e[0], e[1], e[2]};
  };
  EXPECT_EQ(entry(0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(entry(255), (std::vector<uint8_t>{255, 255, 255}));
  const BlockRecord a = block_record(1), b = block_record(2), d = block_record(3);
  // Where a colour lies in the map is not laid down, apart from black and white, so the pixel's
  // index is looked up and the colours are compared.
  EXPECT_EQ(entry(pixel(graphic_of(a.bg_offset), 0, 0)[0]), (std::vector<uint8_t>{0, 0, 248}));
  EXPECT_EQ(entry(pixel(graphic_of(a.bg_offset), 3, 3)[0]), (std::vector<uint8_t>{200, 0, 0}));
  // Index 0 is the transparent value at depth 8, so a hole must have that index and not merely
  // look black.
  EXPECT_EQ(pixel(graphic_of(b.fg1_offset), 7, 0)[0], 0);  // the hole
  EXPECT_EQ(entry(pixel(graphic_of(b.fg1_offset), 0, 0)[0]), (std::vector<uint8_t>{0, 160, 0}));
  EXPECT_EQ(pixel(graphic_of(d.bg_offset), 0, 0)[0], 255);  // white

  // 24 x 16 pixels of 384 colours: red across, green down, blue both ways.
  make_picture(dir_ / "many.png",
               "-size 24x16 xc: -channel R -fx 'i/23' -channel G -fx 'j/15' -channel B "
               "-fx '(i*j)/345' +channel -depth 8");
  std::string layer, set;
  for (int t = 0; t < 6; ++t) layer += (t ? "," : "") + std::to_string(t + 1);
  // The picture holds three by two tiles. The tileset gives no tile count or columns, so both have
  // to be worked out from the picture's size.
  set =
      " <tileset firstgid=\"1\" name=\"many\" tilewidth=\"8\" tileheight=\"8\">\n"
      "  <image source=\"many.png\" width=\"24\" height=\"16\"/>\n </tileset>\n";
  write_text(dir_ / "many.tmx", tmx_map(6, 1, 8, set + csv_layer("a", 6, 1, layer)));
  ASSERT_EQ(from_tmx(dir_ / "many.tmx", dir_ / "many.fmp", "--depth 8").status, 0);
  // The same map at 24 bits supplies the exact colours, so the test need not repeat ImageMagick's
  // rounding.
  ASSERT_EQ(from_tmx(dir_ / "many.tmx", dir_ / "many24.fmp", "--depth 24").status, 0);
  load(dir_ / "many24.fmp");
  // Collected before the other file is loaded, since pixel() reads whichever project is current.
  // The order is tile, row, column, and the comparison below walks it the same way with k.
  std::vector<std::vector<uint8_t>> truth;
  for (int t = 1; t <= 6; ++t)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        truth.push_back(pixel(graphic_of(block_record(t).bg_offset), x, y));
  std::set<uint32_t> distinct;
  for (const std::vector<uint8_t>& p : truth) distinct.insert(p[0] | p[1] << 8 | p[2] << 16);
  // Guards the test itself: with 255 colours or fewer the map could hold them exactly and no
  // nearest colour would be needed.
  ASSERT_GT(distinct.size(), 255u);
  load(dir_ / "many.fmp");
  int worst = 0;
  size_t k = 0;
  for (int t = 1; t <= 6; ++t)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x, ++k) {
        const std::vector<uint8_t> got =
            entry(pixel(graphic_of(block_record(t).bg_offset), x, y)[0]);
        // Keeps the largest error in a single channel over all 384 pixels; one badly matched pixel
        // is enough to fail.
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(got[ch] - truth[k][ch]));
      }
  EXPECT_LE(worst, 24);
}

// A tileset of single pictures, one a tile: each picture is its tile.
TEST_F(OrdinaryMap, ImageCollectionTilesAreTheirPictures) {
  make_picture(dir_ / "one.png", "-size 8x8 xc:'rgb(10,20,30)'");
  make_picture("BMP3:" + (dir_ / "two.bmp"), "-size 8x8 xc:'rgb(40,50,60)' -type TrueColor");
  // The ids are 0 and 4, so the GIDs are 1 and 5 although there are two tiles. A GID must be found
  // by its id, not by its place in the list.
  const std::string set =
      " <tileset firstgid=\"1\" name=\"pictures\" tilewidth=\"8\" tileheight=\"8\" "
      "tilecount=\"2\" columns=\"0\">\n"
      "  <tile id=\"0\"><image width=\"8\" height=\"8\" source=\"one.png\"/></tile>\n"
      "  <tile id=\"4\"><image width=\"8\" height=\"8\" source=\"two.bmp\"/></tile>\n"
      " </tileset>\n";
  // The BMP tile comes first in the layer and so becomes block 1, the PNG tile block 2.
  write_text(dir_ / "m.tmx", tmx_map(2, 1, 8, set + csv_layer("a", 2, 1, "5,1")));
  ASSERT_EQ(from_tmx(dir_ / "m.tmx", dir_ / "m.fmp", "--depth 32").status, 0);
  load(dir_ / "m.fmp");
  EXPECT_EQ(pixel(graphic_of(block_record(1).bg_offset), 7, 7),
            (std::vector<uint8_t>{0, 40, 50, 60}));
  EXPECT_EQ(pixel(graphic_of(block_record(2).bg_offset), 0, 0),
            (std::vector<uint8_t>{0, 10, 20, 30}));
}

// Map properties become the four author fields: by name, then the others
// in order as "name: value" in the fields left; Latin-1, 64 characters.
TEST_F(OrdinaryMap, MapPropertiesBecomeTheAuthorText) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::string> fields;
  };
  const std::string long_text(70, 'x');
  // In the first case info2 is taken by name, so "level" gets info1 and "music" info3. In the
  // second, four fields are full before the fifth property, which is dropped. In the third, the
  // euro sign has no Latin-1 code and becomes a question mark, and the 70 letters are cut to 64.
  const Case cases[] = {
      {{{"info2", "second"}, {"level", "3"}, {"author", "Ann"}, {"music", "a.ogg"}},
       {"Ann", "level: 3", "second", "music: a.ogg"}},
      {{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}},
       {"a: 1", "b: 2", "c: 3", "d: 4"}},
      {{{"author", "\xE2\x82\xAC 5 \xC3\xA0 la carte"}, {"info1", long_text}},
       {"? 5 \xE0 la carte", long_text.substr(0, 64), "", ""}},
  };
  for (const Case& c : cases) {
    std::string props = " <properties>";
    // Names and values go into the XML unescaped, so the cases above must not use quotes,
    // ampersands or angle brackets.
    for (const auto& [name, value] : c.properties)
      props += "<property name=\"" + name + "\" value=\"" + value + "\"/>";
    props += "</properties>\n";
    write_text(dir_ / "m.tmx", tmx_map(1, 1, 8, props + tileset() + csv_layer("a", 1, 1, "1")));
    const tool_test::Run r = from_tmx(dir_ / "m.tmx", dir_ / "m.fmp");
    ASSERT_EQ(r.status, 0) << r.out;
    load(dir_ / "m.fmp");
    const char* got[] = {project.author_name, project.project_info_1, project.project_info_2,
                         project.project_info_3};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(got[f], c.fields[f]) << f;
    // Only the last case has two properties. Its text is cut, which is reported in the output
    // while the status stays 0.
    if (c.properties.size() == 2) {
      EXPECT_NE(r.out.find("author text info1 cut to 64 characters"), std::string::npos) << r.out;
    }
  }
}

// --- refusals ------------------------------------------------------------------

TEST_F(FromTmx, WhatAMapFileCannotHoldIsRefused) {
  // 40 x 28 tiles of 8 pixels make GIDs 1 to 1120, which is why 1121 below is the first that does
  // not exist. Nearly all are plain red, so the limit of 1,024 distinct tiles counts tiles, not
  // pictures.
  make_picture(dir_ / "t8.png", "-size 320x224 xc:red -fill blue -draw 'point 0,0'");
  make_picture(dir_ / "t32.png", "-size 64x32 xc:red");
  make_picture(dir_ / "t8x16.png", "-size 16x16 xc:red");
  // Turned on its side this is 8320 x 128 pixels, or 65 tiles of 128, one more than fits. The
  // gradient then runs across the tiles and gives each a different picture, so none can share a
  // graphic.
  make_picture(dir_ / "big.png", "-size 128x8320 gradient:red-blue -rotate 90");
  write_text(dir_ / "notapicture.png", "hello");
  const std::string t8 =
      " <tileset firstgid=\"1\" name=\"t8\" tilewidth=\"8\" tileheight=\"8\">\n"
      "  <image source=\"t8.png\" width=\"320\" height=\"224\"/>\n </tileset>\n";
  const auto one_layer = [](const std::string& csv, int w = 2, int h = 1) {
    return csv_layer("a", w, h, csv);
  };
  // For the slow frames, a step of 1 tick needs 1 + 6,000 entries of 4 bytes, or 24,004 bytes an
  // anim. Two such anims would fit in 65,536 bytes, three take 72,012.
  std::string many_tiles, many_layers, slow_frames;
  for (int i = 1; i <= 1100; ++i) many_tiles.append(i > 1 ? "," : "").append(std::to_string(i));
  for (int i = 0; i < 9; ++i) many_layers += csv_layer("l" + std::to_string(i), 2, 1, "1,1");
  // Three animated tiles whose frames, 1 and 6,000 ticks long, take more
  // than the 64 KB anim area.
  for (int t = 0; t < 3; ++t)
    slow_frames += "<tile id=\"" + std::to_string(t) +
                   "\"><animation><frame tileid=\"5\" duration=\"16\"/>"
                   "<frame tileid=\"6\" duration=\"100000\"/></animation></tile>";
  // 70 levels, a few more than the 64 allowed.
  std::string nested;
  for (int i = 0; i < 70; ++i) nested = "<group>" + nested + "</group>";
  std::string wide_tiles;
  for (int i = 1; i <= 65; ++i) wide_tiles.append(i > 1 ? "," : "").append(std::to_string(i));
  struct Case {
    // `what` only labels a failure; `expected` is a part of the message the tool must print.
    std::string what, document, expected, options = "";
  };
  // The order of the checks matters for some cases. The maps that are too wide or have too small
  // tiles contain no layer either, and must be refused for their size first; the nested groups,
  // too, before the missing layer. In the layer size case both sizes have two cells, so counting
  // cells would not be enough. The rotated tile is GID 1 with Tiled's diagonal flip, 0x20000000.
  const Case cases[] = {
      {"isometric", tmx_map(2, 1, 8, t8 + one_layer("1,1"), "orientation=\"isometric\""),
       "orientation isometric: only orthogonal maps convert"},
      {"infinite",
       tmx_map(2, 1, 8, t8 + one_layer("1,1"), "orientation=\"orthogonal\" infinite=\"1\""),
       "an infinite map"},
      {"too wide", tmx_map(8001, 1, 8, t8), "map of 8001 x 1 tiles: at most 8000 x 8000"},
      {"tiles too small", tmx_map(2, 1, 7, t8), "tiles of 7 x 7 pixels: blocks are 8 to 128"},
      {"no layer", tmx_map(2, 1, 8, t8), "no tile layer"},
      {"nine layers", tmx_map(2, 1, 8, t8 + many_layers),
       "9 tile layers: a map file holds at most 8"},
      {"layer size", tmx_map(2, 1, 8, t8 + csv_layer("a", 1, 2, "1,1")),
       "layer \"a\" is 1 x 2 tiles, the map 2 x 1"},
      {"tile size",
       tmx_map(2, 1, 8,
               " <tileset firstgid=\"1\" name=\"t32\" tilewidth=\"32\" tileheight=\"32\">"
               "<image source=\"t32.png\"/></tileset>\n" +
                   one_layer("1,2")),
       "tileset \"t32\": tiles of 32 x 32 pixels, the map's are 8 x 8"},
      {"distinct tiles", tmx_map(1100, 1, 8, t8 + one_layer(many_tiles, 1100)),
       "more than 1,024 distinct tiles"},
      {"no such tile", tmx_map(2, 1, 8, t8 + one_layer("1,1121")),
       "layer \"a\": GID 1121 at (1, 0) is no tile of any tileset"},
      {"rotated, not square",
       "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"16\">"
       "<tileset firstgid=\"1\" name=\"r\" tilewidth=\"8\" tileheight=\"16\"><image "
       "source=\"t8x16.png\"/></tileset>" +
           csv_layer("a", 1, 1, std::to_string(0x20000001u)) + "</map>",
       "a rotated tile, which needs square tiles"},
      {"unknown compression",
       tmx_map(2, 1, 8,
               t8 + " <layer name=\"z\" width=\"2\" height=\"1\"><data encoding=\"base64\" "
                    "compression=\"lz4\">KLUv/SAIQQAAAQAAAAEAAAA=</data></layer>\n"),
       "layer \"z\": lz4 compression is not read"},
      {"short CSV", tmx_map(2, 1, 8, t8 + one_layer("1")), "1 cells of CSV data, the layer has 2"},
      {"user field",
       tmx_map(2, 1, 8,
               " <tileset firstgid=\"1\" name=\"t8\" tilewidth=\"8\" tileheight=\"8\">\n"
               "  <image source=\"t8.png\"/><tile id=\"0\"><properties><property name=\"user5\" "
               "type=\"int\" value=\"300\"/></properties></tile></tileset>\n" +
                   one_layer("1,1")),
       "tileset \"t8\" tile 0: user5 300 is not a number of 8 bits"},
      {"not a picture",
       tmx_map(2, 1, 8,
               " <tileset firstgid=\"1\" name=\"bad\" tilewidth=\"8\" tileheight=\"8\">"
               "<image source=\"notapicture.png\"/></tileset>\n" +
                   one_layer("1,1")),
       "notapicture.png: not a PNG, BMP, PCX or JPEG picture"},
      {"graphics store",
       tmx_map(65, 1, 128,
               " <tileset firstgid=\"1\" name=\"big\" tilewidth=\"128\" tileheight=\"128\">"
               "<image source=\"big.png\"/></tileset>\n" +
                   csv_layer("a", 65, 1, wide_tiles)),
       "more graphics than the store holds: at most 64 of 128 x 128 pixels at depth 32",
       "--depth 32"},
      {"anim area",
       tmx_map(3, 1, 8,
               " <tileset firstgid=\"1\" name=\"t8\" tilewidth=\"8\" tileheight=\"8\">"
               "<image source=\"t8.png\"/>" +
                   slow_frames + "</tileset>\n" + csv_layer("a", 3, 1, "1,2,3")),
       "the anims do not fit the map file: Not enough room in the anim area"},
      {"nested groups", tmx_map(2, 1, 8, t8 + nested), "layer groups nested more than 64 deep"},
      {"not a map", "<tileset/>", "not a Tiled map: no <map> element"},
      {"broken JSON", "{\"type\": \"map\", ", "not a Tiled map:"},
  };
  for (const Case& c : cases) {
    const std::string in = dir_ / "refused.tmx", out = dir_ / "refused.fmp";
    write_text(in, c.document);
    const tool_test::Run r = from_tmx(in, out, c.options);
    // Status 1 is a refused input. The checks do not stop the loop, so one run shows every case
    // that fails.
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(in + ": "), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    // Removes a file that should not be there, so that it fails its own case and not the following
    // ones as well.
    std::filesystem::remove(out);
  }
}

// A map that to-tmx wrote keeps its own depth: another one is refused
// rather than its graphics silently converted.
TEST_F(FromTmx, OurOwnMapKeepsItsDepth) {
  make_rich_project(16, 8, 8);
  const std::string original = dir_ / "map.fmp", tiled = dir_ / "map.tmx";
  map_test::save_to(original);
  reset_project();
  ASSERT_EQ(run_tool("to-tmx " + shell_word(original) + " " + shell_word(tiled)).status, 0);
  // The tiled file records the depth it came from, and a different --depth contradicts it. Naming
  // the same depth, as below, is accepted.
  const tool_test::Run r = from_tmx(tiled, dir_ / "back.fmp", "--depth 24");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("made of a depth-16 map file"), std::string::npos) << r.out;
  EXPECT_EQ(from_tmx(tiled, dir_ / "back.fmp", "--depth 16").status, 0);
}

}  // namespace
