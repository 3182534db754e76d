// What each cell shows with the layers below: the current layer's own cell
// unless it is block 0, else the highest lower layer's cell that is not
// block 0, dimmed. Layers are rows of text, one character a cell (a digit a
// block, a letter an anim), bottom layer first; "-" is a layer that does not
// exist.
#include "draw/layers_below.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "support/harness.h"

namespace {

using map_builder::cell_from_char;
using map_builder::char_from_cell;

struct BelowCase {
  const char* name;
  std::vector<std::string> layers;  // one row of 6 cells each, layer 0 first
  int current;
  bool shown;
  std::string want;    // the values shown
  std::string dimmed;  // 'd' where the value comes from below
};

void PrintTo(const BelowCase& c, std::ostream* os) { *os << c.name; }

class LayersBelowCells : public ::testing::TestWithParam<BelowCase> {
 protected:
  void TearDown() override { reset_project(); }
};

TEST_P(LayersBelowCells, ShowTheHighestLowerCellWhereTheCurrentHasBlock0) {
  const BelowCase& c = GetParam();
  reset_project();
  project.map_width = 6;
  project.map_height = 1;
  for (size_t k = 0; k < c.layers.size(); ++k) {
    if (c.layers[k] == "-") continue;
    project.layers[k].reset(new int16_t[6]);
    for (int i = 0; i < 6; ++i) project.layers[k][i] = cell_from_char(c.layers[k][i]);
  }
  project.current_layer = static_cast<int16_t>(c.current);
  project.show_layers_below = c.shown;
  const LayersBelow below;
  std::string values, dimmed;
  for (int i = 0; i < 6; ++i) {
    const ShownCell s = below.at(static_cast<size_t>(i), project.current_cells()[i]);
    values += char_from_cell(s.value);
    dimmed += s.dimmed ? 'd' : '.';
  }
  project.show_layers_below = false;
  EXPECT_EQ(values, c.want);
  EXPECT_EQ(dimmed, c.dimmed);
  EXPECT_EQ(below.any(), c.shown && c.current > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, LayersBelowCells,
    ::testing::Values(
        BelowCase{"off_shows_the_current_layer", {"123456", "000000"}, 1, false, "000000",
                  "......"},
        BelowCase{"own_cells_stay", {"123456", "070800"}, 1, true, "173856", "d.d.dd"},
        BelowCase{"lower_anims_dimmed", {"ab0000", "000000"}, 1, true, "ab0000", "dd...."},
        BelowCase{"the_highest_lower_layer_wins", {"111111", "220022", "000300"}, 2, true,
                  "221322", "ddd.dd"},
        BelowCase{"a_missing_layer_is_passed_over", {"0a0000", "-", "000000"}, 2, true, "0a0000",
                  ".d...."},
        BelowCase{"block_0_everywhere_stays_block_0", {"000000", "000000"}, 1, true, "000000",
                  "......"},
        BelowCase{"own_anims_stay", {"555555", "b00000"}, 1, true, "b55555", ".ddddd"},
        BelowCase{"layer_0_has_none_below", {"010203", "444444"}, 0, true, "010203", "......"},
        BelowCase{"layers_above_never_show", {"000000", "000000", "999999"}, 1, true, "000000",
                  "......"}),
    harness::case_name);

}  // namespace
