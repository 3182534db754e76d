// Fuzzes the pictures that come from outside: the graphics import (PNG,
// BMP, PCX, TGA and LBM through the picture check and then libpng or
// Allegro's loaders) at depths 8, 16 and 32, and the tool's tileset picture
// reader (PNG and BMP). The input's first bytes choose the type, as a file's
// name would: a PNG signature, "BM", "FORM", the PCX maker byte 10, and
// anything else is a TGA. Besides the sanitizers' checks: a picture that
// loads has a size the checks allow and the depth asked for, and (when it
// is small) it is cut into graphics as the import cuts it. Pictures past a
// million pixels go through the check only.
#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "blocks/import_cut.h"
#include "blocks/png_picture.h"
#include "files/picture_check.h"
#include "fuzz_support.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "tool/tiled_picture.h"

namespace {

using fuzz_support::fail;
using fuzz_support::start_run;
using fuzz_support::write_file;

std::string scratch;  // a folder of our own for the files of one run

struct Kind {
  files::PictureType type;
  const char* extension;
};

Kind kind_of(const uint8_t* data, size_t size) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return {files::PictureType::kPng, "png"};
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return {files::PictureType::kBmp, "bmp"};
  if (size >= 4 && std::memcmp(data, "FORM", 4) == 0) return {files::PictureType::kLbm, "lbm"};
  if (size >= 1 && data[0] == 10) return {files::PictureType::kPcx, "pcx"};
  return {files::PictureType::kTga, "tga"};
}
files::PictureType type_of(const uint8_t* data, size_t size) { return kind_of(data, size).type; }

// A project of 16 x 16 blocks at `depth` with room for the cut graphics.
void make_project(int depth) {
  project.block_width = project.block_height = 16;
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  if (!project.graphics) project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  if (!project.blocks) project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  project.graphic_count = 1;
  project.block_count = 1;
}

// The pixels a picture may have: the import's limit for every type.
constexpr int64_t kImportPixels = kMaxPngPixels;
constexpr int kCutPixels = 64 * 64;
constexpr int64_t kLoadPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_uformat(U_ASCII);
  scratch = start_run("fuzz_picture_import");
  set_color_conversion(COLORCONV_TOTAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scratch + "/in." + kind_of(data, size).extension;
  if (!write_file(path, data, size)) fail("cannot write the input");
  // Pictures past a million pixels are only checked: loading them shows
  // nothing the smaller ones do not, and Allegro reads a byte at a time.
  const files::PictureType type = type_of(data, size);
  int width = 0, height = 0;
  std::string problem;
  if (files::check_picture(type, data, size, files::PictureLimits{kImportPixels}, &width, &height,
                           &problem) &&
      int64_t{width} * height > kLoadPixels) {
    std::remove(path.c_str());
    return 0;
  }
  for (const int depth : {8, 16, 32}) {
    set_color_depth(depth);
    PALETTE palette;
    const BitmapPtr picture = load_import_picture(path.c_str(), palette);
    if (!picture) continue;
    if (picture->w < 1 || picture->h < 1 || picture->w > files::kMaxPictureSide ||
        picture->h > files::kMaxPictureSide || int64_t{picture->w} * picture->h > kImportPixels)
      fail("a picture past the import's limits loaded");
    if (bitmap_color_depth(picture.get()) != depth)
      fail("a picture came back in another depth than the one asked for");
    // Cutting goes pixel by pixel whatever the pixels are: small pictures
    // show all it does, and large ones would only slow the run.
    if (picture->w * picture->h <= kCutPixels) {
      make_project(depth);
      cut_picture(picture.get(), palette, ImportMode::kNewBlocks);
    }
  }
  set_color_depth(8);
  // The tool's reader, on pictures its header check passes and that are
  // small enough to go through quickly.
  problem.clear();
  if (read_picture_size(path, width, height, problem) && width * height <= kCutPixels) {
    RgbaPicture rgba;
    if (read_picture(path, rgba, problem)) {
      if (rgba.width != width || rgba.height != height ||
          rgba.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        fail("a tileset picture's pixels are not the size its header gives");
    } else if (problem.empty()) {
      fail("a refused tileset picture without a reason");
    }
  } else if (problem.empty() && width * height <= kCutPixels) {
    fail("a tileset picture refused without a reason");
  }
  std::remove(path.c_str());
  return 0;
}
