/*
 * Renders chosen layers of a map into one PNG or TGA picture, a band of rows at a time. The
 * format, map, layers and picture size are settled before the output is opened, so a refusal at
 * those steps leaves the output untouched. After that a painter draws bands, PixelRows turns them
 * into the writer's byte order, and the callbacks in the plan pass the rows on, enlarged if a
 * scale was asked for. Failures come back as exit codes, with the system's reason added when errno
 * gave one.
 */
#include "tool/render.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/band_pipeline.h"
#include "draw/layer_bands.h"
#include "draw/tga_writer.h"
#include "files/file_set.h"
#include "model/project.h"
#include "tool/tool_map.h"

namespace {

// The largest side each picture format can state: PNG's 31 bits, TGA's 16.
struct FormatLimit {
  PictureFormat format;
  const char* name;
  int64_t max_side;
};
constexpr FormatLimit kFormatLimits[] = {
    {PictureFormat::kPng, "PNG", INT32_MAX},
    {PictureFormat::kTga, "TGA", kTgaMaxSide},
};

// ": reason" for a failed write whose errno is known, else nothing.
std::string because(int err) { return err ? ": " + files::output_reason(err) : std::string(); }

std::string size_text(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

// Returns an empty string when the size is acceptable. The first test must stay first: it holds
// width to 536870911 and height to 2147483647, so the width * height product further down stays
// below 2^60 and the caller can narrow both to int.
std::string picture_size_problem(int64_t width, int64_t height, int scale, PictureFormat format) {
  // A row of four bytes a pixel must be indexable in an int.
  if (width > INT32_MAX / 4 || height > INT32_MAX)
    return "layer too large for one picture (" + size_text(width, height) + ")";
  for (const FormatLimit& limit : kFormatLimits)
    if (limit.format == format && (width > limit.max_side || height > limit.max_side))
      return "the picture of " + size_text(width, height) + " is wider or taller than the " +
             std::to_string(limit.max_side) + " pixels a " + limit.name + " file can state";
  if (scale > 1 && width * height > kMaxScaledPixels)
    return "the picture at --scale " + std::to_string(scale) + " would have " +
           size_text(width, height) + ", more than the " + std::to_string(kMaxScaledPixels) +
           " a scaled picture may have";
  return {};
}

int run_render(const std::string& path, const std::string& out, const RenderChoice& choice) {
  PictureFormat format = choice.format;
  // A format given by the caller wins over the name's extension; standard output has no extension
  // to go by, so it falls back to PNG.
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
  // Widening the first factor makes the whole product 64-bit, so an oversized picture reaches the
  // size check instead of overflowing int.
  const int64_t width = int64_t{project.map_width} * bw * scale;
  const int64_t height = int64_t{project.map_height} * bh * scale;
  if (const std::string why = picture_size_problem(width, height, scale, format); !why.empty())
    return input_problem(path, why);
  // The painter and write_bands are both given this band height, so the two must be kept equal.
  const int band_rows = layer_band_rows(project.map_width, bw, bh, project.map_height);
  // Borrowed pointers: the project keeps ownership, so its layers must stay in place until the
  // bands are written.
  std::vector<const int16_t*> layers;
  for (int layer : choice.layers) layers.push_back(project.layers[layer].get());
  // Drawn in the map's own depth, the depth the editor draws it in; the
  // stacked band is then turned into the picture's pixels.
  LayerBands painter(std::move(layers), choice.block0_empty, project.map_depth, band_rows);
  if (!painter.ready()) return input_problem(path, "no memory for a band of the picture");

  // Cleared so that a failure which sets no errno is reported without a stale, unrelated reason.
  errno = 0;
  auto writer = PictureWriter::create(OutputFile::open(out), format, static_cast<int>(width),
                                      static_cast<int>(height), choice.block0_empty);
  const std::string shown = names_standard_output(out) ? "standard output" : out;
  if (!writer) return input_problem(shown, "cannot be created" + because(errno));
  const PixelRows pixels(project.map_depth, writer->order(), choice.block0_empty);
  const int ch = writer->channels();
  // Bands are drawn and converted at the unscaled width; scaling happens only in plan.write.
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
  // The system's reason of the first write that failed, kept before later
  // calls can change errno.
  int write_error = 0;
  const auto write_rows = [&](const uint8_t* rows, size_t stride, int count) {
    errno = 0;
    if (writer->write_rows(rows, stride, count)) return true;
    // Only the first non-zero errno is kept, since later failures may be mere consequences of it.
    if (!write_error) write_error = errno;
    return false;
  };
  plan.write = [&](const uint8_t* rows, int count) {
    if (scale == 1) return write_rows(rows, row_bytes, count);
    for (int y = 0; y < count; ++y) {
      const uint8_t* row = rows + row_bytes * y;
      // Repeats each pixel `scale` times across. At scale 2 with 3 channels, pixel 5 is read at
      // byte 15 and copied to bytes 30 and 33; the stride of 0 below then repeats the finished row
      // downwards.
      for (int x = 0; x < band_width; ++x)
        for (int k = 0; k < scale; ++k)
          std::memcpy(wide.data() + (size_t(x) * scale + k) * ch, row + size_t(x) * ch, ch);
      if (!write_rows(wide.data(), 0, scale)) return false;
    }
    return true;
  };
  // Filling the writer's rows in place works only when band rows and picture rows are the same
  // size, so a scaled picture always goes through `wide`.
  if (scale == 1)
    plan.place = [&](int first, int count) { return writer->rows_in_place(first, count); };
  const bool ok = write_bands(painter, band_rows, project.map_height, bh, plan);
  // From here errno can only describe finish(), which runs only if every band was written; an
  // earlier write error still takes precedence.
  errno = 0;
  if (!ok || !writer->finish()) {
    const int err = write_error ? write_error : errno;
    writer.reset();  // an unfinished named output leaves no file behind
    return input_problem(shown, "not written" + because(err));
  }
  return kExitOk;
}
