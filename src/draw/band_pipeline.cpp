#include "draw/band_pipeline.h"

#include <algorithm>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "platform/parallel.h"

int picture_threads() { return platform::usable_processors(8); }

namespace {

// `task` on a thread of its own, or here and now when no thread can be had.
template <typename Task>
std::future<bool> start(Task task) {
  try {
    return std::async(std::launch::async, task);
  } catch (const std::system_error&) {
    std::promise<bool> done;
    done.set_value(task());
    return done.get_future();
  }
}

// Pixel rows 0..count - 1 of `band` into `out`, stored in the file's order,
// split between up to `threads` threads.
void convert_band(BITMAP* band, int count, const BandRows& rows, uint8_t* out) {
  const auto slot = [&](int y) {
    return out + rows.row_bytes * static_cast<size_t>(rows.bottom_first ? count - 1 - y : y);
  };
  const int pieces = std::clamp(std::min(rows.threads, count / 16), 1, 8);
  platform::run_pieces(pieces, [&](int k) {
    for (int y = count * k / pieces; y < count * (k + 1) / pieces; ++y)
      rows.convert(band, y, slot(y));
  });
}

}  // namespace

bool write_bands(LayerBands& bands, int band_rows, int map_height, int block_height,
                 const BandRows& rows) {
  const size_t band_bytes = rows.row_bytes * static_cast<size_t>(band_rows) * block_height;
  // Made when first needed. One is enough: the band is drawn while the last
  // one's bytes are written, and only then turned into this buffer.
  std::unique_ptr<uint8_t[]> buffer;
  std::future<bool> writing;
  const auto written = [&writing] { return !writing.valid() || writing.get(); };
  for (int done = 0; done < map_height; done += band_rows) {
    const int n = std::min(band_rows, map_height - done);
    const int first = rows.bottom_first ? map_height - done - n : done;
    const int count = n * block_height;
    if (!bands.paint(first, n)) return written(), false;
    // Bands come in the file's order, so this one's rows follow the last's.
    uint8_t* out = rows.place ? rows.place(done * block_height, count) : nullptr;
    if (!out) {
      if (!written()) return false;
      if (!buffer) buffer.reset(new (std::nothrow) uint8_t[band_bytes]);
      if (!buffer) return false;
      out = buffer.get();
    }
    convert_band(bands.band(), count, rows, out);
    if (!written()) return false;
    writing = start([&rows, out, count] { return rows.write(out, count); });
  }
  return written();
}
