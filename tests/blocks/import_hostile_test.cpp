// The graphics import given files made to hurt it: headers with garbage
// sizes, palettes past 256 colours and run-length data past a row (each of
// which made Allegro's loaders write outside their bitmap, or allocate for a
// picture the file cannot hold), a PNG text chunk claiming gigabytes, and
// names that are no regular file (a pipe, a device, a folder). Each is
// refused at every depth, under the sanitizers, without waiting; and the
// screen says so with its alert and changes nothing.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/import_cut.h"
#include "blocks/import_screen.h"
#include "files/crafted_pictures.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace {

using crafted::Bytes;

struct HostileFile {
  const char* name;  // its extension chooses the loader
  Bytes bytes;
};

Bytes bytes(std::initializer_list<int> values) {
  Bytes b;
  for (const int v : values) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// PCX rows followed by the 256-colour palette Allegro looks for after them.
Bytes with_palette(Bytes rows) {
  rows.push_back(12);
  rows.resize(rows.size() + 768, 0x20);
  return rows;
}

std::vector<HostileFile> hostile_files() {
  Bytes huge_text;
  crafted::png_chunk(huge_text, "tEXt", Bytes{'a', 0, 'b'}, 0x71000000);
  Bytes rle_past_row = bytes({0x7F});
  rle_past_row.resize(129, 1);
  return {
      {"garbage_size.bmp",
       crafted::bmp({.width = 65536, .height = 65537, .body = Bytes(39, 0x5A)})},
      {"negative_height.bmp", crafted::bmp({.width = 4, .height = 0xFFFFFFF0u, .body = Bytes(8)})},
      {"rle8_past_row.bmp",
       crafted::bmp({.width = 4, .height = 1, .compression = 1, .body = bytes({255, 7, 0, 1})})},
      {"rle8_below_bottom.bmp", crafted::bmp({.width = 4,
                                              .height = 2,
                                              .compression = 1,
                                              .body = bytes({0, 2, 0, 200, 40, 7, 0, 1})})},
      {"body_cut_short.bmp", crafted::bmp({.width = 64, .height = 64, .body = Bytes(100, 1)})},
      {"backwards.pcx", crafted::pcx({.xmin = 40, .xmax = 2, .body = Bytes(4, 1)})},
      {"huge.pcx",
       crafted::pcx({.xmax = 65535, .ymax = 65535, .row_bytes = 65535, .body = bytes({0xC1, 1})})},
      {"palette_1000.tga",
       crafted::tga({.image_type = 1, .bits = 8, .colours = 1000, .body = Bytes(4, 1)})},
      {"rle_past_row.tga",
       crafted::tga({.image_type = 10, .width = 1, .height = 1, .body = bytes({0xFF, 1, 2, 3})})},
      {"colour_map_2000.lbm", crafted::lbm({.colours = 2000, .body = bytes({0xAA, 0x55})})},
      {"rle_past_row.lbm", crafted::lbm({.compression = 1, .body = rle_past_row})},
      {"bits_past_width.lbm", crafted::lbm({.width = 8, .height = 1, .body = bytes({0, 0xFF})})},
      {"odd_width.lbm",
       crafted::lbm({.pbm = true, .width = 3, .height = 1, .planes = 8, .body = Bytes(4, 1)})},
      {"huge_text.png", crafted::png(4, 2, huge_text)},
      {"huge.png", crafted::png(65536, 65537)},
  };
}

class ImportHostile : public ::testing::Test {
 protected:
  void TearDown() override { set_color_depth(8); }
  map_test::ScratchDir dir_;
  PALETTE palette_;
};

TEST_F(ImportHostile, CraftedFilesAreRefusedAtEveryDepth) {
  for (const HostileFile& f : hostile_files()) {
    const std::string path = dir_ / f.name;
    map_test::write_file(path, f.bytes);
    for (const int depth : {8, 16, 32}) {
      set_color_depth(depth);
      EXPECT_FALSE(load_import_picture(path.c_str(), palette_)) << f.name << " at " << depth;
    }
  }
}

// Allegro's loaders read these as pictures of their headers' sizes; the
// check lets them through, and the pixels come out as written.
TEST_F(ImportHostile, SmallPicturesOfEveryKindStillLoad) {
  struct Good {
    const char* name;
    Bytes bytes;
    int w, h;
    int index;  // palette index of pixel (0, 0) at depth 8
  };
  const Good goods[] = {
      {"rle8.bmp",
       crafted::bmp({.width = 4,
                     .height = 2,
                     .compression = 1,
                     .colours = 8,
                     .body = bytes({4, 1, 0, 0, 4, 5, 0, 1})}),
       4, 2, 5},
      {"plain.pcx", crafted::pcx({.body = with_palette(bytes({0xC4, 7, 0xC4, 3}))}), 4, 2, 7},
      {"rle.tga",
       crafted::tga({.image_type = 9,
                     .bits = 8,
                     .colours = 8,
                     .descriptor = 0x20,
                     .body = bytes({0x81, 6, 0x81, 2})}),
       2, 2, 6},
      {"plain.lbm", crafted::lbm({.width = 16, .height = 1, .body = bytes({0x80, 0})}), 16, 1, 1},
  };
  set_color_depth(8);
  for (const Good& g : goods) {
    const std::string path = dir_ / g.name;
    map_test::write_file(path, g.bytes);
    const BitmapPtr picture = load_import_picture(path.c_str(), palette_);
    ASSERT_TRUE(picture) << g.name;
    EXPECT_EQ(picture->w, g.w) << g.name;
    EXPECT_EQ(picture->h, g.h) << g.name;
    EXPECT_EQ(getpixel(picture.get(), 0, 0), g.index) << g.name;
  }
}

// Run-length BMPs as ImageMagick writes them, runs covering each row's
// padding to 4 bytes (widths 37 and 38 here), come out pixel for pixel as
// the same pictures stored uncompressed; Allegro's own run-length reader
// would write the padding past the bitmap and end rows early.
TEST_F(ImportHostile, RunLengthBmpsLoadAsTheirUncompressedForms) {
  for (const char* size : {"37x23", "38x5", "40x3"}) {
    const std::string ppm = dir_ / "p.ppm", rle = dir_ / "rle.bmp", plain = dir_ / "plain.bmp";
    const std::string make = std::string("convert -size ") + size +
                             " plasma:fractal -seed 7 -colors 200 " + ppm + " && convert " + ppm +
                             " -type Palette -compress RLE BMP3:" + rle + " && convert " + ppm +
                             " -type Palette -compress None BMP3:" + plain;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    set_color_depth(32);
    const BitmapPtr a = load_import_picture(rle.c_str(), palette_);
    const BitmapPtr b = load_import_picture(plain.c_str(), palette_);
    ASSERT_TRUE(a && b) << size;
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x)
        ASSERT_EQ(getpixel(a.get(), x, y), getpixel(b.get(), x, y)) << size << " at " << x << ", " << y;
  }
}

// Every kind of picture is held to the PNG import's limit of 2^25 pixels:
// a run-length BMP can claim any size in a few bytes.
TEST_F(ImportHostile, PicturesPastTheImportLimitAreRefusedAndOnesAtItLoad) {
  set_color_depth(8);
  const auto rle_bmp = [](uint32_t w, uint32_t h) {
    return crafted::bmp(
        {.width = w, .height = h, .compression = 1, .colours = 2, .body = bytes({0, 1})});
  };
  const std::string at = dir_ / "at.bmp", past = dir_ / "past.bmp";
  map_test::write_file(at, rle_bmp(8192, 4096));
  map_test::write_file(past, rle_bmp(8192, 4097));
  const BitmapPtr picture = load_import_picture(at.c_str(), palette_);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->w * picture->h, 1 << 25);
  EXPECT_FALSE(load_import_picture(past.c_str(), palette_));
}

// A pipe would make the import wait for a writer, a device read without
// end; neither is opened for reading, and a folder is refused by name.
TEST_F(ImportHostile, NamesThatAreNoRegularFileAreRefusedAtOnce) {
  const std::string pipe = dir_ / "pipe.bmp", device = dir_ / "zero.png", folder = dir_ / "d.tga";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const std::string& path : {pipe, device, folder})
    EXPECT_FALSE(load_import_picture(path.c_str(), palette_)) << path;
}

class ImportHostileScreen : public harness::ScreenTest {};

TEST_F(ImportHostileScreen, TheScreenSaysItCannotImportAndChangesNothing) {
  project.block_width = project.block_height = 16;
  project.map_depth = project.screen_depth = 16;
  project.screen_width = 320;
  project.screen_height = 200;
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  project.graphic_count = 2;
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  project.block_count = 1;
  set_ui_colours();
  harness.use_screen(320, 200, 16);
  map_test::ScratchDir dir;
  const std::string pipe = dir / "pipe.pcx";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const HostileFile& f : hostile_files()) map_test::write_file(dir / f.name, f.bytes);
  std::vector<std::string> names = {pipe};
  for (const HostileFile& f : hostile_files()) names.push_back(dir / f.name);
  for (const std::string& name : names) {
    harness.alerts.clear();
    harness.answer_file_select(name);
    harness.answer_alert(1);
    import_graphics();
    EXPECT_EQ(harness.alerts,
              std::vector<harness::AlertCall>{harness::alert_call(
                  "Can't import that file!", "Sorry about that", nullptr, "&OK", nullptr, 'o', 0)})
        << name;
    EXPECT_EQ(project.graphic_count, 2) << name;
    EXPECT_EQ(project.block_count, 1) << name;
  }
}

}  // namespace
