#include "tool/render.h"

#include <algorithm>
#include <cstdio>

#include "draw/layer_image.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "tool/picture_file.h"
#include "tool/tool_map.h"

int render_band_rows(int map_width, int block_width, int block_height, int map_height) {
  const int64_t row_bytes = int64_t{map_width} * block_width * block_height * 4;
  const int64_t rows = row_bytes > 0 ? kRenderBandBytes / row_bytes : 1;
  return static_cast<int>(std::clamp<int64_t>(rows, 1, std::max(map_height, 1)));
}

int run_render(const std::string& path, const std::string& out, int layer) {
  const PictureFormat format = picture_format_of(out);
  if (format == PictureFormat::kNone) {
    std::fprintf(stderr, "%s: the picture's name must end in .png or .tga\n", out.c_str());
    return kExitUsage;
  }
  if (!open_map(path) || !choose_layer(path, layer)) return kExitBadInput;
  use_colour_depth(32);

  const int bw = project.block_width, bh = project.block_height;
  const int64_t width = int64_t{project.map_width} * bw;
  const int64_t height = int64_t{project.map_height} * bh;
  if (width > INT32_MAX / 4 || height > INT32_MAX)
    return input_problem(path, "layer too large for one picture");
  const int band_rows = render_band_rows(project.map_width, bw, bh, project.map_height);
  BitmapPtr band(create_bitmap_ex(32, static_cast<int>(width), band_rows * bh));
  if (!band) return input_problem(path, "no memory for a band of the picture");

  auto writer =
      PictureWriter::create(out, format, static_cast<int>(width), static_cast<int>(height));
  if (!writer) return input_problem(out, "cannot be created (or too large for its format)");
  LayerRows rows(32);
  bool ok = true;
  for (int first = 0; ok && first < project.map_height; first += band_rows) {
    const int n = std::min(band_rows, project.map_height - first);
    ok = rows.draw(band.get(), first, n) && writer->write_rows(band.get(), n * bh);
  }
  if (!ok || !writer->finish()) {
    writer.reset();
    std::remove(out.c_str());  // a picture cut short is worse than none
    return input_problem(out, "not written");
  }
  return kExitOk;
}
