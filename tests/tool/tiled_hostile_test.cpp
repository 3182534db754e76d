// zorwick-tool from-tmx given Tiled maps made to hurt it: a forged marker of
// the reader's own, JSON nested a hundred thousand deep, numbers too large
// for where they go, folders, pipes and devices where files belong, pictures
// whose headers claim what their files do not hold, and animations that
// would take gigabytes. Each is refused with its reason and status 1 (none
// crashes, hangs or is taken in silence), and nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/crafted_pictures.h"
#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "tool/tool_run.h"

namespace {

using map_test::Bytes;
using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

// The text goes out as its own bytes with nothing added, so a case controls its document down to
// the last character, a missing final newline included.
void write_text(const std::string& path, const std::string& text) {
  map_test::write_file(path, Bytes(text.begin(), text.end()));
}

// `inside` is spliced in unescaped, which lets a case put any markup there. The defaults give a 2
// x 1 map, the same size csv_layer defaults to; a case that changes one has to pass the same size
// to the other, as the empty CSV field case does with 3 for both.
std::string tmx(const std::string& inside, int w = 2, int h = 1, int tile = 8) {
  return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"" + std::to_string(w) +
         "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tile) +
         "\" tileheight=\"" + std::to_string(tile) + "\">\n" + inside + "</map>\n";
}

// The size is stated apart from the data and is never worked out from it, so a case can give too
// few cells, an empty field or text that is no number.
std::string csv_layer(const std::string& csv, int w = 2, int h = 1) {
  return " <layer name=\"a\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\"><data encoding=\"csv\">" + csv + "</data></layer>\n";
}

// The first GID is fixed at 1 and the tiles at 8 x 8, so over the 16 x 8 t.png the map has GIDs 1
// and 2. A case that needs another first GID or tile size writes its own element instead.
std::string tileset(const std::string& attributes, const std::string& image = "t.png",
                    const std::string& inside = "") {
  return " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" " + attributes +
         "><image source=\"" + image + "\"/>" + inside + "</tileset>\n";
}

// A JSON map of one 1 x 1 tile layer whose "data" is `data`, with `extra`
// members added to the map.
std::string json_map(const std::string& data, const std::string& extra = "") {
  // `extra` lands right before "layers", so it must bring its own trailing comma and space, as the
  // property cases do; left empty, the JSON is well formed without it.
  return "{\"type\": \"map\", \"orientation\": \"orthogonal\", \"width\": 1, \"height\": 1, "
         "\"tilewidth\": 8, \"tileheight\": 8, " +
         extra +
         "\"layers\": [{\"type\": \"tilelayer\", \"name\": \"a\", \"width\": 1, \"height\": 1, "
         "\"data\": " +
         data + "}], \"tilesets\": []}";
}

// JSON layers: `depth` groups, each inside the one before.
std::string nested_groups(int depth) {
  // Built from the inside out: the innermost list is empty and each turn wraps it in one more
  // group. Each group adds two levels of JSON, an array and an object. The case with 70 groups is
  // therefore 1 + 2 * 70 + 1 = 142 levels deep counting the map's own object, below the 144 the
  // JSON reader takes, so it reaches the separate limit of 64 groups.
  std::string layers = "[]";
  for (int i = 0; i < depth; ++i) layers = "[{\"type\": \"group\", \"layers\": " + layers + "}]";
  return layers;
}

// The brackets balance, so the text is valid JSON and its depth is the one thing there is to
// refuse.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Base64 of `bytes`.
std::string base64(const Bytes& b) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes at a time become four digits; the last round may have only one or two bytes left.
  for (size_t i = 0; i < b.size(); i += 3) {
    const size_t n = std::min<size_t>(3, b.size() - i);
    // The bytes fill the 24 low bits of v from the top, and bytes that are missing stay zero.
    uint32_t v = uint32_t{b[i]} << 16;
    if (n > 1) v |= uint32_t{b[i + 1]} << 8;
    if (n > 2) v |= b[i + 2];
    // Digit k takes the six bits that start 6 * k below the top, and n bytes give n + 1 digits
    // with = for the rest. The single byte 1 makes v 0x010000, whose digits 0 and 16 come out as
    // AQ==.
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[v >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

// Two GIDs of 1, zlib-compressed, and `extra` bytes after the stream.
std::string zlib_layer(const Bytes& extra) {
  // Layer data holds each GID as four bytes, lowest first, so this fills the 2 x 1 layer below
  // exactly.
  const Bytes raw = {1, 0, 0, 0, 1, 0, 0, 0};
  Bytes packed(64);
  uLongf size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  // compress has put the real length in size. The unused end of the buffer must go before `extra`
  // is added, or zero bytes would follow the stream even when `extra` is empty.
  packed.resize(size);
  packed.insert(packed.end(), extra.begin(), extra.end());
  return " <layer name=\"z\" width=\"2\" height=\"1\"><data encoding=\"base64\" "
         "compression=\"zlib\">" +
         base64(packed) + "</data></layer>\n";
}

// Each test gets a scratch folder of its own with a good picture, a named pipe and an empty
// folder. The picture being good matters: a case that damages something else must be refused for
// that, not for its tileset picture.
class TiledHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    const tool_test::Run r = run_command("convert -size 16x8 xc:red " + shell_word(dir_ / "t.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    // Nothing ever writes to this pipe, so a program that simply opened it for reading would wait
    // without end. The pipe cases pass only if the kind of file is looked at first.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_ / "folder");
  }
  tool_test::Run from_tmx(const std::string& in, const std::string& out) {
    return run_tool("from-tmx " + shell_word(in) + " " + shell_word(out));
  }
  map_test::ScratchDir dir_;
};

// The files that several cases refer to are made first; then each case writes its own document,
// runs the tool on it and checks the status, the message and that no map file appeared.
TEST_F(TiledHostile, UnsafeMapsAreRefusedWithTheirReason) {
  const std::string set = tileset("");
  // One duration of 35,000,000 fits 32 bits easily, but 400 of them add up to 14,000,000,000 ms,
  // which does not. The refusal expected is about room in the anim area, not about any single
  // number.
  std::string slow_frames;
  for (int i = 0; i < 400; ++i) slow_frames += "<frame tileid=\"1\" duration=\"35000000\"/>";
  // 65536 * 65537 is 4295032832, which in 32 bits wraps round to 65536, a harmless looking pixel
  // count. The size check has to hold without that wrap.
  map_test::write_file(dir_ / "garbage.bmp",
                       crafted::bmp({.width = 65536, .height = 65537, .body = Bytes(39, 0x5A)}));
  // At 24 bits a row of 16 pixels takes 48 bytes, so 8 rows need 384 and the 100 given end within
  // the third. The header itself is in order, which leaves the missing pixels to be noticed.
  map_test::write_file(dir_ / "short.bmp",
                       crafted::bmp({.width = 16, .height = 8, .bits = 24, .body = Bytes(100)}));
  // The chunk holds three bytes but claims 0x71000000, that is 1895825408. PNG allows lengths up
  // to 2147483647, so the claim is legal in itself and only the file's real size shows it up.
  Bytes huge_text;
  crafted::png_chunk(huge_text, "tEXt", Bytes{'a', 0, 'b'}, 0x71000000);
  map_test::write_file(dir_ / "text.png", crafted::png(16, 8, huge_text));
  // The number sits in a tileset file of its own, so the message has to name deep.tsx as well as
  // the map that refers to it.
  write_text(dir_ / "deep.tsx", "<tileset name=\"d\" tilewidth=\"8\" tileheight=\"8\" margin=\"" +
                                    std::string("99999999999") + "\"/>");
  const std::string pipe = dir_ / "pipe", folder = dir_ / "folder";

  struct Case {
    // `what` labels failures and also picks the input in the three cases that have no document;
    // those leave `name` empty. `expected` is only a part of the message.
    std::string what, name, document, expected;
  };
  // Several numbers lie just past an edge. Width 4294967300 is 2^32 + 4 and would turn into 4 if
  // cut to 32 bits. The last GID is 268435455, or 2^28 - 1, since Tiled keeps flags in the top
  // four bits; a frame of tile 1 in a tileset that starts there would need 268435456.
  const Case cases[] = {
      // The reader's own marker for layer data it set aside, forged.
      {"forged side data", "m.json", json_map("{\"zorwick side data\": 5}"),
       "layer \"a\": no data"},
      {"deep property value", "m.json",
       json_map("[1]", "\"properties\": [{\"name\": \"p\", \"type\": \"string\", \"value\": " +
                           nested_arrays(100000) + "}], "),
       "JSON nested more than 144 deep"},
      {"deep propertytypes", "m.json",
       json_map("[1]",
                "\"properties\": {\"p\": 1}, \"propertytypes\": " + nested_arrays(100000) + ", "),
       "JSON nested more than 144 deep"},
      {"width past 32 bits", "m.json",
       "{\"type\": \"map\", \"width\": 4294967300, \"height\": 1, \"tilewidth\": 8, "
       "\"tileheight\": 8, \"layers\": []}",
       "\"width\" 4294967300 is outside"},
      {"width with a fraction", "m.json",
       "{\"type\": \"map\", \"width\": 2.5, \"height\": 1, \"tilewidth\": 8, \"tileheight\": 8}",
       "\"width\" 2.5 is not a whole number"},
      {"margin of 1.5e9", "m.tmx", tmx(tileset("margin=\"1500000000\"") + csv_layer("1,1")),
       "<tileset> margin 1500000000 is outside 0..16384"},
      {"spacing past 32 bits", "m.tmx", tmx(tileset("spacing=\"9999999999\"") + csv_layer("1,1")),
       "<tileset> spacing 9999999999 is outside"},
      {"tile id at the top of int", "m.tmx",
       tmx(" <tileset firstgid=\"1\" name=\"c\" tilewidth=\"8\" tileheight=\"8\"><tile "
           "id=\"2147483647\"><image source=\"t.png\"/></tile></tileset>\n" +
           csv_layer("1,1")),
       "<tile> id 2147483647 is outside"},
      {"first GID past the flags", "m.tmx",
       tmx(" <tileset firstgid=\"4294967295\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
           "<image source=\"t.png\"/></tileset>\n" +
           csv_layer("1,1")),
       "<tileset> firstgid 4294967295 is outside"},
      {"a first GID of 0", "m.tmx",
       tmx(" <tileset firstgid=\"0\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
           "<image source=\"t.png\"/><tile id=\"1\"><animation><frame tileid=\"0\" "
           "duration=\"100\"/></animation></tile></tileset>\n" +
           csv_layer("2,2")),
       "<tileset> firstgid 0 is outside 1..268435455"},
      {"an animation frame past the last GID", "m.tmx",
       tmx(" <tileset firstgid=\"268435455\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
           "<image source=\"t.png\"/><tile id=\"0\"><animation><frame tileid=\"1\" "
           "duration=\"100\"/></animation></tile></tileset>\n" +
           csv_layer("268435455,268435455")),
       "animation frame tile 1 has no GID of its own in the map"},
      {"tiles wider than any picture", "m.tmx",
       tmx(" <tileset firstgid=\"1\" name=\"t\" tilewidth=\"20000\" tileheight=\"8\">"
           "<image source=\"t.png\"/></tileset>\n" +
           csv_layer("1,1")),
       "<tileset> tilewidth 20000 is outside 0..16384"},
      {"JSON groups nested 70 deep", "m.json",
       "{\"type\": \"map\", \"width\": 1, \"height\": 1, \"tilewidth\": 8, "
       "\"tileheight\": 8, \"layers\": " +
           nested_groups(70) + "}",
       "layer groups nested more than 64 deep"},
      {"a tileset file larger than 64 MB", "m.tmx",
       tmx(" <tileset firstgid=\"1\" source=\"huge.tsx\"/>\n" + csv_layer("1,1")),
       "huge.tsx: is larger than 67108864 bytes"},
      {"width not a number", "m.tmx", "<map orientation=\"orthogonal\" width=\"two\"/>",
       "<map> width \"two\" is not a whole number"},
      {"400 frames of 35,000,000 ms", "m.tmx",
       tmx(tileset("", "t.png",
                   "<tile id=\"0\"><animation>" + slow_frames + "</animation></tile>") +
           csv_layer("1,1")),
       "the anims do not fit the map file: Not enough room in the anim area"},
      {"an empty CSV field", "m.tmx", tmx(set + csv_layer("1,,1", 3), 3),
       "an empty CSV field after 1 cells"},
      {"a CSV field at the end left empty", "m.tmx", tmx(set + csv_layer("1,1,")),
       "an empty CSV field after 2 cells"},
      {"two numbers in one CSV field", "m.tmx", tmx(set + csv_layer("1 1")), "CSV data holds '1'"},
      {"bytes after the zlib data", "m.tmx", tmx(set + zlib_layer({0, 0, 0, 0})),
       "damaged zlib data"},
      {"the map a folder", "", "", "is a folder"},
      {"the map a pipe", "", "", "is a pipe"},
      {"the map a device", "", "", "is a device"},
      {"a folder as tileset source", "m.tmx",
       tmx(" <tileset firstgid=\"1\" source=\"" + folder + "\"/>\n" + csv_layer("1,1")),
       folder + ": is a folder"},
      {"a pipe as tileset source", "m.tmx",
       tmx(" <tileset firstgid=\"1\" source=\"" + pipe + "\"/>\n" + csv_layer("1,1")),
       pipe + ": is a pipe"},
      {"endless zeros as tileset source", "m.tmx",
       tmx(" <tileset firstgid=\"1\" source=\"/dev/zero\"/>\n" + csv_layer("1,1")),
       "/dev/zero: is a device"},
      {"a JSON tileset source as deep as any", "m.json",
       "{\"type\": \"map\", \"width\": 1, \"height\": 1, \"tilewidth\": 8, \"tileheight\": 8, "
       "\"tilesets\": [{\"firstgid\": 1, \"source\": \"deep.json\"}]}",
       "deep.json: JSON nested more than 144 deep"},
      {"a tileset file's number too large", "m.tmx",
       tmx(" <tileset firstgid=\"1\" source=\"deep.tsx\"/>\n" + csv_layer("1,1")),
       "deep.tsx: <tileset> margin 99999999999 is outside"},
      {"random bytes as tileset picture", "m.tmx",
       tmx(tileset("", "/dev/urandom") + csv_layer("1,1")), "/dev/urandom: is a device"},
      {"a pipe as tileset picture", "m.tmx", tmx(tileset("", pipe) + csv_layer("1,1")),
       "is a pipe"},
      {"a BMP of 65536 x 65537 in 93 bytes", "m.tmx",
       tmx(tileset("", "garbage.bmp") + csv_layer("1,1")), "65536 x 65537 pixels is too large"},
      {"a BMP body cut short", "m.tmx", tmx(tileset("", "short.bmp") + csv_layer("1,1")),
       "the file ends before its pixels do"},
      {"a PNG text chunk claiming 1.9 GB", "m.tmx", tmx(tileset("", "text.png") + csv_layer("1,1")),
       "damaged PNG picture"},
  };
  // Sparse: it takes no room on the disk, and reads as zeros.
  write_text(dir_ / "huge.tsx", "");
  // 64 << 20 is 67108864, the limit named in the expected message, so the file is larger by a
  // single byte.
  std::filesystem::resize_file(dir_ / "huge.tsx", (size_t{64} << 20) + 1);
  // The map that points here is shallow itself, so this checks that the depth limit also covers
  // JSON tilesets read from a file of their own.
  write_text(dir_ / "deep.json", "{\"name\": \"d\", \"tiles\": " + nested_arrays(100000) + "}");
  for (const Case& c : cases) {
    std::string in = c.name.empty() ? "" : dir_ / c.name;
    // These three are found by the text of `what`. Rewording one of those labels means changing it
    // here too, or the tool would be run with an empty path.
    if (c.what == "the map a folder") in = folder;
    if (c.what == "the map a pipe") in = pipe;
    if (c.what == "the map a device") in = "/dev/zero";
    // The three cases without a name skip this, as their input is a folder, a pipe or a device and
    // must not be written to.
    if (!c.name.empty()) write_text(in, c.document);
    const std::string out = dir_ / "out.fmp";
    const tool_test::Run r = from_tmx(in, out);
    // Exactly 1 is asked for, not just any failure, because that is the status of a refusal.
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    // The input map's path has to appear even when the trouble is in a tileset file or picture it
    // refers to.
    EXPECT_NE(r.out.find(in + ": "), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    // If a case did leave a map, it goes here, so that the cases after it are not reported for it.
    std::filesystem::remove(out);
  }
}

// What the checks let through still converts: numbers given as JSON
// numbers with nothing after the point, a trailing newline after CSV, and
// an honest text chunk in a picture.
TEST_F(TiledHostile, OrdinaryMapsStillConvert) {
  // The counterpart of text.png above: a keyword, a zero byte and the text, with the chunk's
  // length left to png_chunk.
  Bytes text;
  crafted::png_chunk(text, "tEXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 'x'});
  map_test::write_file(dir_ / "texted.png", crafted::png(16, 8, text));
  // Spaces and newlines around a number are allowed, while "1 1" and "1,1," are refused in the
  // test above.
  write_text(dir_ / "m.tmx", tmx(tileset("margin=\"0\"", "texted.png") + csv_layer(" 1 ,\n 2 \n")));
  tool_test::Run r = from_tmx(dir_ / "m.tmx", dir_ / "m.fmp");
  EXPECT_EQ(r.status, 0) << r.out;
  // The layer gives no size of its own, and its two cells fill the 2 x 1 map.
  write_text(
      dir_ / "m.json",
      "{\"type\": \"map\", \"orientation\": \"orthogonal\", \"width\": 2.0, \"height\": 1, "
      "\"tilewidth\": 8, \"tileheight\": 8, \"layers\": [{\"type\": \"tilelayer\", "
      "\"name\": \"a\", \"data\": [1, 2]}], \"tilesets\": [{\"firstgid\": 1, \"name\": \"t\", "
      "\"tilewidth\": 8, \"tileheight\": 8, \"image\": \"t.png\"}]}");
  r = from_tmx(dir_ / "m.json", dir_ / "j.fmp");
  EXPECT_EQ(r.status, 0) << r.out;
}

// A brush of a map that to-tmx wrote, its size claimed far past the cells
// its text gives, is refused before a brush of that size is made.
TEST_F(TiledHostile, ABrushClaimingMoreCellsThanItGivesIsRefused) {
  // The brush has two cells, and to-tmx writes it as the map property brush1, the text that is
  // changed below.
  map_builder::start_project(4, 2, 8, 8, 16);
  map_builder::add_block({});
  map_builder::set_brush(1, 2, 1, {block_cell(1), block_cell(1)});
  const std::string map = dir_ / "b.fmp", tiled = dir_ / "b.tmx";
  map_test::save_to(map);
  // The tool works from the saved file, and this fixture has no TearDown that would reset the
  // project.
  reset_project();
  ASSERT_EQ(run_tool("to-tmx " + shell_word(map) + " " + shell_word(tiled)).status, 0);
  const Bytes bytes = map_test::read_file(tiled);
  std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("name=\"brush1\"");
  ASSERT_NE(at, std::string::npos) << text;
  // The search starts at the brush's name so that it finds that property's value and no earlier
  // one; 7 is the length of value=" and leads to the first character inside the quotes.
  const size_t value = text.find("value=\"", at) + 7;
  // 8000 x 8000 is the 64000000 cells of the expected message, while the text still lists two.
  text.replace(value, text.find('"', value) - value, "8000x8000:2,2");
  write_text(tiled, text);
  const tool_test::Run r = from_tmx(tiled, dir_ / "back.fmp");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("map property brush1: 64000000 cells, and fewer given"), std::string::npos)
      << r.out;
}

#if !defined(__SANITIZE_ADDRESS__)
// Twelve tileset pictures of 4096 x 4096 pixels, a tile of each in use: the
// pictures are decoded one at a time, so the conversion fits in far less
// memory than the twelve would take held at once (768 MB).
TEST_F(TiledHostile, TilesetPicturesAreNotAllHeldAtOnce) {
  // One flat picture is made and then copied, which is far quicker than making twelve.
  const tool_test::Run made =
      run_command("convert -size 4096x4096 xc:blue " + shell_word(dir_ / "big0.png"));
  ASSERT_EQ(made.status, 0) << made.out;
  std::string sets, cells;
  for (int k = 0; k < 12; ++k) {
    const std::string name = "big" + std::to_string(k) + ".png";
    if (k > 0) std::filesystem::copy_file(dir_ / "big0.png", dir_ / name);
    // A picture of 4096 pixels a side has 512 x 512 = 262144 tiles of 8 x 8, so the first GIDs are
    // 1, 262145, 524289 and so on, with no overlap.
    const int first = 1 + k * 512 * 512;
    sets += " <tileset firstgid=\"" + std::to_string(first) + "\" name=\"b" + std::to_string(k) +
            "\" tilewidth=\"8\" tileheight=\"8\"><image source=\"" + name + "\"/></tileset>\n";
    // Cell k shows tile k of picture k, for example GID 262146 for picture 1, so no picture can be
    // skipped as unused.
    cells += (k ? "," : "") + std::to_string(first + k);
  }
  write_text(dir_ / "big.tmx", tmx(sets + csv_layer(cells, 12), 12));
  // The limit is in units of 1024 bytes, about 586 MB, below the 768 MB of all twelve pictures. It
  // counts address space, of which AddressSanitizer reserves far more, hence the condition around
  // this test.
  const tool_test::Run r = run_command("ulimit -v 600000; " + std::string(ZORWICK_BINARY_DIR) +
                                       "/zorwick-tool from-tmx " + shell_word(dir_ / "big.tmx") +
                                       " " + shell_word(dir_ / "big.fmp"));
  EXPECT_EQ(r.status, 0) << r.out;
}
#endif

}  // namespace
