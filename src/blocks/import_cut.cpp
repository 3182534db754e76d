#include "blocks/import_cut.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blocks/png_picture.h"
#include "files/input_file.h"
#include "files/picture_check.h"
#include "gfxedit/graphic_store.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/picture_load.h"

namespace {

// Larger files are refused rather than read into memory whole.
constexpr size_t kMaxPictureFileSize = 256u << 20;

// The picture types the import reads, by the file name's extension.
struct ImportType {
  const char* extension;
  files::PictureType type;
};
constexpr ImportType kImportTypes[] = {
    {"bmp", files::PictureType::kBmp}, {"pcx", files::PictureType::kPcx},
    {"tga", files::PictureType::kTga}, {"lbm", files::PictureType::kLbm},
    {"png", files::PictureType::kPng},
};

const char* extension_of(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  return dot && (!slash || dot > slash) ? dot + 1 : "";
}

// 6-bit palette component to 8 bits, spreading 0..63 over 0..255.
int component_8bit(int c6) { return ((c6 & 63) << 2) | ((c6 & 63) >> 4); }

// The palette entry nearest to an 8-bit colour. Allegro's bestfit_color never
// answers index 0 for anything but pink, so it cannot be used to find the
// entries of a picture that was expanded from 8 bits.
int nearest_palette_index(const RGB* palette, int r, int g, int b) {
  int best = 0, best_distance = INT32_MAX;
  for (int i = 0; i < 256 && best_distance > 0; ++i) {
    const int dr = component_8bit(palette[i].r) - r, dg = component_8bit(palette[i].g) - g,
              db = component_8bit(palette[i].b) - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// A picture pixel in the store's encoding of `depth`, as one number whose
// bytes go into the store most significant first. Colours are taken apart
// with the picture's own depth and put together in the store's fixed layout,
// so the result does not depend on the screen's channel order.
uint32_t store_value(BITMAP* picture, const RGB* palette, int depth, int pixel) {
  const int picture_depth = bitmap_color_depth(picture);
  int r, g, b;
  if (picture_depth == 8) {
    if (depth == 8) return static_cast<uint32_t>(pixel & 0xFF);
    const RGB& c = palette[pixel & 0xFF];
    r = component_8bit(c.r);
    g = component_8bit(c.g);
    b = component_8bit(c.b);
  } else {
    r = getr_depth(picture_depth, pixel);
    g = getg_depth(picture_depth, pixel);
    b = getb_depth(picture_depth, pixel);
    if (depth == 8) return static_cast<uint32_t>(nearest_palette_index(palette, r, g, b));
  }
  switch (depth) {
    case 15:
      return static_cast<uint32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case 16:
      return static_cast<uint32_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default:
      return static_cast<uint32_t>((r << 16) | (g << 8) | b);  // 24, and 32 with a zero top byte
  }
}

// Reads the block at (left, top) into `out` in the store's format; true when
// every pixel read was 0.
bool read_block(BITMAP* picture, const RGB* palette, int left, int top, uint8_t* out) {
  const int depth = project.screen_depth;
  const int bpp = bytes_per_pixel(depth);
  bool empty = true;
  for (int y = 0; y < project.block_height; ++y) {
    for (int x = 0; x < project.block_width; ++x) {
      const int px = left + x, py = top + y;
      const bool inside = px < picture->w && py < picture->h;
      const uint32_t v =
          inside ? store_value(picture, palette, depth, getpixel(picture, px, py)) : 0xFFFFFFFFu;
      if (v != 0) empty = false;
      for (int i = bpp - 1; i >= 0; --i) *out++ = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  return empty;
}

}  // namespace

BitmapPtr load_import_picture(const char* path, RGB* palette) {
  // Allegro's loaders write only the entries a picture holds (an LBM's
  // colour map may have fewer than 256): the others are black, not whatever
  // the caller's palette held.
  if (palette) std::fill(palette, palette + PAL_SIZE, RGB{0, 0, 0, 0});
  if (!path) return nullptr;
  const char* ext = extension_of(path);
  for (const ImportType& t : kImportTypes) {
    if (strcasecmp(ext, t.extension) != 0) continue;
    // Only a regular file is read (a pipe or a device could make the import
    // wait or read without end), and its header is checked before a loader
    // sees it.
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!files::read_regular_file(path, kMaxPictureFileSize, &bytes, &problem)) return nullptr;
    if (t.type == files::PictureType::kPng)
      return load_png_picture(bytes.data(), bytes.size(), palette);
    return platform::load_checked_picture(t.type, bytes.data(), bytes.size(),
                                          files::PictureLimits{kMaxPngPixels}, palette, &problem);
  }
  return nullptr;
}

bool apply_import_palette(const RGB* palette) {
  if (project.screen_depth != 8 || !project.colour_map) return false;
  int brightest = 0;
  for (int i = 0; i < 256; ++i) {
    const int r = palette[i].r & 63, g = palette[i].g & 63, b = palette[i].b & 63;
    project.colour_map[3 * i] = static_cast<uint8_t>(r << 2);
    project.colour_map[3 * i + 1] = static_cast<uint8_t>(g << 2);
    project.colour_map[3 * i + 2] = static_cast<uint8_t>(b << 2);
    if (r + g + b > brightest) {
      brightest = r + g + b;
      project.ui_paper_colour = i;
    }
  }
  colour_map_to_palette(project.colour_map.get());
  return true;
}

ImportResult cut_picture(BITMAP* picture, const RGB* palette, ImportMode mode,
                         const ImportProgress& progress) {
  ImportResult result;
  const int size = graphic_size();
  // The block buffer is sized by the stored depth; the pixels are written in
  // screen_depth's layout, so the two must agree.
  if (!picture || !palette || !project.graphics || size <= 0 ||
      bytes_per_pixel(project.screen_depth) != bytes_per_pixel(project.map_depth) ||
      (mode == ImportMode::kNewBlocks && !project.blocks)) {
    result.stop = ImportStop::kNoProject;
    return result;
  }
  // Taken before anything changes: memory running out here costs nothing.
  std::vector<uint8_t> block(static_cast<size_t>(size));
  blocks_or_graphics_changed();  // graphics, and with new blocks the table, are written below
  if (mode == ImportMode::kReplace) project.graphic_count = 1;
  const int capacity = graphic_store_capacity();

  for (int top = 0; top < picture->h; top += project.block_height) {
    for (int left = 0; left < picture->w; left += project.block_width) {
      if (read_block(picture, palette, left, top, block.data())) {
        ++result.skipped;
      } else {
        if (project.graphic_count >= capacity) {
          result.stop = ImportStop::kStoreFull;
          return result;
        }
        if (mode == ImportMode::kNewBlocks && project.block_count >= kMaxBlocks) {
          result.stop = ImportStop::kBlockTableFull;
          return result;
        }
        std::memcpy(project.graphics.get() + project.graphic_count * size, block.data(),
                    block.size());
        ++project.graphic_count;
        ++result.imported;
        if (mode == ImportMode::kNewBlocks) {
          BlockRecord r{};
          r.bg_offset = (project.graphic_count - 1) * size;
          store_block_record(project.block_count, r);
          ++project.block_count;
        }
      }
      if (progress) progress(result.imported, result.skipped);
    }
  }
  return result;
}

ImportMessage import_count_message(const char* line, int count) {
  ImportMessage m{};
  std::strncpy(m.data(), line, m.size() - 1);
  const unsigned shown = static_cast<unsigned>(std::clamp(count, 0, 0xFFFF));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) m[9 + i] = kHex[(shown >> (4 * (3 - i))) & 0xF];
  return m;
}
