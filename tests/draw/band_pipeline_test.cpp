// Bands drawn, turned into file rows on several threads and written on
// another: whatever the threads, the band size, the row order or where the
// rows are filled (a buffer or the file's memory), the rows that come out
// are the whole layer's, in the file's order, and a failed write stops it.
#include "draw/band_pipeline.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "draw/layer_bands.h"
#include "draw/layer_image.h"
#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

namespace {

class BandPipeline : public ::testing::Test {
 protected:
  // 7 x 23 cells of 5 x 3 pixels, each cell one of nine noisy blocks, at
  // depth 32: every file row differs from its neighbours.
  void SetUp() override {
    set_color_depth(32);
    map_builder::start_project(7, 23, 5, 3, 32);
    std::mt19937 rng(11);
    for (int n = 1; n <= 9; ++n) {
      int32_t offset = 0;
      uint8_t* p = map_builder::add_graphic(&offset);
      for (int i = 0; i < 5 * 3 * 4; ++i) p[i] = static_cast<uint8_t>(rng());
      BlockRecord b{};
      b.bg_offset = offset;
      map_builder::add_block(b);
    }
    for (int i = 0; i < 7 * 23; ++i)
      project.layers[0][i] = block_cell(1 + static_cast<int>(rng() % 9));
    whole_ = render_layer_image();
    ASSERT_TRUE(whole_);
  }
  void TearDown() override { reset_project(); }

  // The layer's rows as a file stores them, 4 bytes a pixel.
  std::vector<uint8_t> expected(bool bottom_first) const {
    const size_t row = size_t(whole_->w) * 4;
    std::vector<uint8_t> out(row * whole_->h);
    for (int y = 0; y < whole_->h; ++y)
      std::memcpy(out.data() + row * (bottom_first ? whole_->h - 1 - y : y), whole_->line[y], row);
    return out;
  }

  BandRows plan(bool bottom_first, int threads, std::vector<uint8_t>* file) const {
    BandRows r;
    r.row_bytes = size_t(project.map_width) * project.block_width * 4;
    r.bottom_first = bottom_first;
    r.threads = threads;
    r.convert = [row = r.row_bytes](BITMAP* band, int y, uint8_t* out) {
      std::memcpy(out, band->line[y], row);
    };
    r.write = [file, row = r.row_bytes](const uint8_t* rows, int count) {
      // Rows filled in place are already where they belong.
      const bool in_place = rows >= file->data() && rows < file->data() + file->size();
      if (!in_place) file->insert(file->end(), rows, rows + row * count);
      return true;
    };
    return r;
  }

  BitmapPtr whole_;
};

TEST_F(BandPipeline, RowsComeOutInTheFilesOrderHoweverTheyAreMade) {
  struct Case {
    int band_rows, threads;
    bool bottom_first, in_place;
  };
  const Case cases[] = {
      {23, 1, false, false}, {4, 1, false, false}, {4, 8, false, false}, {1, 3, true, false},
      {5, 8, true, false},   {5, 8, true, true},   {6, 2, false, true},  {23, 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.band_rows << " cell rows a band, " << c.threads
                                    << " threads" << (c.bottom_first ? ", bottom first" : "")
                                    << (c.in_place ? ", filled in place" : ""));
    LayerBands bands({project.layers[0].get()}, false, 32, c.band_rows);
    ASSERT_TRUE(bands.ready());
    const std::vector<uint8_t> want = expected(c.bottom_first);
    std::vector<uint8_t> file;
    if (c.in_place) file.resize(want.size());
    BandRows r = plan(c.bottom_first, c.threads, &file);
    if (c.in_place)
      r.place = [&file, row = r.row_bytes](int first, int count) {
        EXPECT_LE(size_t(first + count) * row, file.size());
        return file.data() + row * first;
      };
    ASSERT_TRUE(write_bands(bands, c.band_rows, project.map_height, project.block_height, r));
    EXPECT_EQ(file, want);
  }
}

// A write that fails ends the picture: false, and no band is written after.
TEST_F(BandPipeline, AFailedWriteStopsTheRest) {
  LayerBands bands({project.layers[0].get()}, false, 32, 2);
  std::vector<uint8_t> file;
  BandRows r = plan(false, 4, &file);
  int writes = 0;
  r.write = [&writes](const uint8_t*, int) { return ++writes < 3; };
  EXPECT_FALSE(write_bands(bands, 2, project.map_height, project.block_height, r));
  EXPECT_EQ(writes, 3);
}

}  // namespace
