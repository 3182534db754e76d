#include "tool/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/layer_image.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "tool/tool_map.h"

int render_band_rows(int map_width, int block_width, int block_height, int map_height) {
  const int64_t row_bytes = int64_t{map_width} * block_width * block_height * 4;
  const int64_t rows = row_bytes > 0 ? kRenderBandBytes / row_bytes : 1;
  return static_cast<int>(std::clamp<int64_t>(rows, 1, std::max(map_height, 1)));
}

namespace {

// Layers are drawn and stacked in the map's own depth, the depth the editor
// draws them in, where the transparent colour is exact; the stacked band is
// then turned into the picture's pixels.
class BandPainter {
 public:
  BandPainter(const RenderChoice& choice, int band_rows)
      : choice_(choice),
        depth_(project.map_depth),
        bw_(project.block_width),
        bh_(project.block_height),
        width_(project.map_width * bw_),
        rows_(depth_),
        band_(create_bitmap_ex(depth_, width_, band_rows * bh_)),
        layer_(choice.layers.size() > 1 || choice.block0_empty
                   ? create_bitmap_ex(depth_, width_, band_rows * bh_)
                   : nullptr) {}

  bool ready() const { return band_ && (layer_ || !needs_layer_band()); }
  BITMAP* band() const { return band_.get(); }

  // Cell rows first..first + n - 1 of every chosen layer, stacked into band().
  bool paint(int first, int n) {
    const int mask = transparent_colour(depth_);
    if (choice_.block0_empty) clear_to_color(band_.get(), mask);
    bool bottom = !choice_.block0_empty;
    for (int layer : choice_.layers) {
      project.current_layer = static_cast<int16_t>(layer);
      project.current_cells = project.layers[layer].get();
      if (bottom) {
        if (!rows_.draw(band_.get(), first, n)) return false;
        bottom = false;
        continue;
      }
      if (!rows_.draw(layer_.get(), first, n)) return false;
      if (choice_.block0_empty) clear_block0_cells(first, n, mask);
      masked_blit(layer_.get(), band_.get(), 0, 0, 0, 0, width_, n * bh_);
    }
    return true;
  }

 private:
  bool needs_layer_band() const { return choice_.layers.size() > 1 || choice_.block0_empty; }

  void clear_block0_cells(int first, int n, int mask) {
    const int w = project.map_width;
    for (int y = 0; y < n; ++y) {
      const int16_t* row = project.current_cells + static_cast<size_t>(first + y) * w;
      for (int x = 0; x < w; ++x)
        if (row[x] == 0)
          rectfill(layer_.get(), x * bw_, y * bh_, x * bw_ + bw_ - 1, y * bh_ + bh_ - 1, mask);
    }
  }

  const RenderChoice& choice_;
  int depth_, bw_, bh_, width_;
  LayerRows rows_;
  BitmapPtr band_;
  BitmapPtr layer_;
};

}  // namespace

int run_render(const std::string& path, const std::string& out, const RenderChoice& choice) {
  PictureFormat format = choice.format;
  if (format == PictureFormat::kNone)
    format = names_standard_output(out) ? PictureFormat::kPng : picture_format_of(out);
  if (format == PictureFormat::kNone) {
    std::fprintf(stderr, "%s: the picture's name must end in .png or .tga (or give --format)\n",
                 out.c_str());
    return kExitUsage;
  }
  if (!open_map(path)) return kExitBadInput;
  for (int layer : choice.layers)
    if (!choose_layer(path, layer)) return kExitBadInput;
  use_colour_depth(project.map_depth);

  const int bw = project.block_width, bh = project.block_height, scale = choice.scale;
  const int64_t width = int64_t{project.map_width} * bw * scale;
  const int64_t height = int64_t{project.map_height} * bh * scale;
  if (width > INT32_MAX / 4 || height > INT32_MAX)
    return input_problem(path, "layer too large for one picture");
  const int band_rows = render_band_rows(project.map_width, bw, bh, project.map_height);
  BandPainter painter(choice, band_rows);
  if (!painter.ready()) return input_problem(path, "no memory for a band of the picture");

  auto writer = PictureWriter::create(OutputFile::open(out), format, static_cast<int>(width),
                                      static_cast<int>(height), choice.block0_empty);
  if (!writer) return input_problem(out, "cannot be created (or too large for its format)");
  const PixelRows pixels(project.map_depth, writer->order(), choice.block0_empty);
  const int ch = writer->channels();
  const int band_width = project.map_width * bw;
  const size_t row_bytes = size_t(band_width) * ch;
  // A band's rows as the writer takes them; scaled, one row at a time,
  // widened, then written `scale` times.
  std::vector<uint8_t> rows(row_bytes * (scale == 1 ? size_t(band_rows) * bh : 1) + 1);
  std::vector<uint8_t> wide(scale == 1 ? 0 : row_bytes * scale + 1);
  bool ok = true;
  for (int first = 0; ok && first < project.map_height; first += band_rows) {
    const int n = std::min(band_rows, project.map_height - first);
    ok = painter.paint(first, n);
    if (ok && scale == 1) {
      for (int y = 0; y < n * bh; ++y)
        pixels.convert(painter.band(), y, band_width, rows.data() + row_bytes * y);
      ok = writer->write_rows(rows.data(), row_bytes, n * bh);
    }
    for (int y = 0; ok && scale > 1 && y < n * bh; ++y) {
      pixels.convert(painter.band(), y, band_width, rows.data());
      for (int x = 0; x < band_width; ++x)
        for (int k = 0; k < scale; ++k)
          std::memcpy(wide.data() + (size_t(x) * scale + k) * ch, rows.data() + size_t(x) * ch, ch);
      ok = writer->write_rows(wide.data(), 0, scale);
    }
  }
  if (!ok || !writer->finish()) {
    writer.reset();
    discard_output(out);
    return input_problem(out, "not written");
  }
  return kExitOk;
}
