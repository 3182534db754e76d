/*
 * Checks that set_gui_colours works out Allegro's three GUI colours afresh at each depth; starting
 * from -5 shows up any colour left unset.
 */
#include "ui/gui_colours.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

TEST(SetGuiColours, BlackGreyAndWhiteAtTheDepthInForce) {
  for (const int depth : {8, 16, 32}) {
    SCOPED_TRACE(depth);
    set_color_depth(depth);
    gui_fg_color = gui_mg_color = gui_bg_color = -5;
    set_gui_colours();
    EXPECT_EQ(gui_fg_color, makecol(0, 0, 0));
    EXPECT_EQ(gui_mg_color, makecol(127, 127, 127));
    EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
  }
  set_color_depth(8);
}

}  // namespace
