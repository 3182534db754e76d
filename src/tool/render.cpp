/*
 * Draws the chosen map layers stacked into one picture and writes it band by band, so the whole
 * picture is never held here. Choices and map are checked first, then a painter for the bands, a
 * writer for the file and a pixel converter are set up. Three callbacks join them for
 * write_bands(): one turns band rows into file bytes, one hands rows to the writer, one offers the
 * writer's own memory as the target.
 */
#include "tool/render.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/band_pipeline.h"
#include "draw/layer_bands.h"
#include "model/project.h"
#include "tool/tool_map.h"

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
  // Width is held to a quarter of the int range so that a row of four-byte pixels still counts in
  // an int; both sizes are cast to int below.
  if (width > INT32_MAX / 4 || height > INT32_MAX)
    return input_problem(path, "layer too large for one picture");
  const int band_rows = layer_band_rows(project.map_width, bw, bh, project.map_height);
  std::vector<const int16_t*> layers;
  // These pointers are borrowed from the project, which must keep its layers until the last band
  // is drawn.
  for (int layer : choice.layers) layers.push_back(project.layers[layer].get());
  // Drawn in the map's own depth, the depth the editor draws it in; the
  // stacked band is then turned into the picture's pixels.
  LayerBands painter(std::move(layers), choice.block0_empty, project.map_depth, band_rows);
  if (!painter.ready()) return input_problem(path, "no memory for a band of the picture");

  auto writer = PictureWriter::create(OutputFile::open(out), format, static_cast<int>(width),
                                      static_cast<int>(height), choice.block0_empty);
  if (!writer) return input_problem(out, "cannot be created (or too large for its format)");
  const PixelRows pixels(project.map_depth, writer->order(), choice.block0_empty);
  const int ch = writer->channels();
  const int band_width = project.map_width * bw;
  const size_t row_bytes = size_t(band_width) * ch;
  BandRows plan;
  plan.row_bytes = row_bytes;
  plan.threads = picture_threads();
  plan.convert = [&](BITMAP* band, int y, uint8_t* out) {
    pixels.convert(band, y, band_width, out);
  };
  // Scaled, each row is widened and written `scale` times.
  std::vector<uint8_t> wide(scale == 1 ? 0 : row_bytes * scale);
  plan.write = [&](const uint8_t* rows, int count) {
    if (scale == 1) return writer->write_rows(rows, row_bytes, count);
    // At scale 3, pixel 2 of a row fills pixels 6, 7 and 8 of `wide`, and stride 0 then writes
    // that row three times. The one buffer is reused for each row, so calls must not overlap.
    for (int y = 0; y < count; ++y) {
      const uint8_t* row = rows + row_bytes * y;
      for (int x = 0; x < band_width; ++x)
        for (int k = 0; k < scale; ++k)
          std::memcpy(wide.data() + (size_t(x) * scale + k) * ch, row + size_t(x) * ch, ch);
      if (!writer->write_rows(wide.data(), 0, scale)) return false;
    }
    return true;
  };
  // Only unscaled rows have the same bytes in the band as in the picture; scaled ones must pass
  // through `wide`.
  if (scale == 1)
    plan.place = [&](int first, int count) { return writer->rows_in_place(first, count); };
  const bool ok = write_bands(painter, band_rows, project.map_height, bh, plan);
  if (!ok || !writer->finish()) {
    writer.reset();  // an unfinished named output leaves no file behind
    return input_problem(out, "not written");
  }
  return kExitOk;
}
