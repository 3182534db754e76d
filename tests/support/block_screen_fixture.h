// The project most block screens are tested on.
#pragma once

#include <memory>

#include "model/project.h"
#include "support/harness.h"

namespace harness {

// An 8-bit project on a 320 x 200 screen with 16 x 16 blocks, drawn in ink 0
// on paper 255, with an empty graphics store and block array for the test
// to fill.
class BlockScreenTest : public ScreenTest {
 protected:
  static constexpr int kPaper = 255;
  static constexpr int kInk = 0;

  void SetUp() override {
    ScreenTest::SetUp();
    harness.use_screen(320, 200, 8);
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = 8;
    project.ui_paper_colour = kPaper;
    project.ui_ink_colour = kInk;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  }
};

}  // namespace harness
