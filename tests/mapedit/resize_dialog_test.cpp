// The resize dialog: the anchor its buttons select, the texts it starts with
// and keeps, the sizes it refuses, and what an accepted resize leaves.
#include "mapedit/resize_dialog.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace {

using harness::alert_call;
using harness::AlertCall;

// Each of these is an index into the DIALOG array. A scripted answer returns one to say which
// object closed the dialog, or uses one to reach a field's text.
constexpr int kAnchor1 = 2;  // the object of anchor n is n + 1
constexpr int kResize = 11;
constexpr int kCancel = 12;
constexpr int kWidthField = 17;
constexpr int kHeightField = 18;

// Gives no grid whatever the size, so the very first allocation of a resize fails.
CellBuffer failing_allocator(size_t) { return nullptr; }

// Numbers the old cells row by row from 1: (0, 0) is block 1 and (19, 9) is block 200. The + 1
// keeps block 0 out, so no old cell is mistaken for a new one. The row length of 20 is that of the
// map SetUp() builds and doesn't follow a resize.
int16_t old_cell(int x, int y) { return block_cell(y * 20 + x + 1); }

// The answers a test queues with press() and resize_to() run later, inside resize_map(), one for
// each showing of the dialog.
class ResizeDialog : public harness::ScreenTest {
 protected:
  // A 20 x 10 map whose layers 0, 1 and 4 hold cells that tell their
  // positions apart, on layer 1, with an undo copy and the view scrolled.
  void SetUp() override {
    ScreenTest::SetUp();
    harness.use_screen(320, 200, 8);
    // A new project's colour map: black, with a white last entry.
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    // In an 8-bit mode makecol() picks the nearest palette entry, so the palette needs a real
    // white for the background check to mean anything.
    std::fill_n(project.colour_map.get() + kColourMapSize - 3, 3, uint8_t{255});
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
    project.map_width = 20;
    project.map_height = 10;
    // The other layers stay null, which lets a test check that a resize doesn't create them.
    for (int n : {0, 1, 4}) {
      project.layers[n] = std::make_unique<int16_t[]>(200);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) project.layers[n][y * 20 + x] = old_cell(x, y);
    }
    project.current_layer = 1;
    project.undo_cells = std::make_unique<int16_t[]>(200);
    // Any position but (0, 0) will do: it shows whether a resize moved the view back or a refusal
    // left it alone.
    project.view_x = 3;
    project.view_y = 2;
  }

  // Answers that press the object `obj`, or type the sizes and press "&Resize".
  void press(int obj) {
    harness.answer_dialog([this, obj](DIALOG* d) {
      note_anchor(d);
      return obj;
    });
  }
  // The lambda keeps the two pointers, not copies of the text, so the strings must live until
  // resize_map() has run. The string literals passed here do.
  void resize_to(const char* width, const char* height) {
    harness.answer_dialog([this, width, height](DIALOG* d) {
      note_anchor(d);
      harness::type_into(d[kWidthField], width);
      harness::type_into(d[kHeightField], height);
      return kResize;
    });
  }
  // Which anchor each showing marks selected (0 when not exactly one).
  void note_anchor(const DIALOG* d) {
    int selected = 0, count = 0;
    for (int a = 1; a <= 9; ++a) {
      // Apart from the selection mark, an anchor button carries D_EXIT and nothing else, so a
      // click on it closes the dialog and its object number comes back as the result.
      EXPECT_EQ(d[a + 1].flags & ~D_SELECTED, D_EXIT) << "anchor " << a;
      if (d[a + 1].flags & D_SELECTED) {
        selected = a;
        ++count;
      }
    }
    // No anchor is numbered 0, so a showing with no mark, or with two, can't match an expected
    // list.
    shown_anchors.push_back(count == 1 ? selected : 0);
  }

  // Where old cell (0, 0) of layer n went; (-1, -1) when it is gone.
  static std::pair<int, int> where_corner_went(int n) {
    // Searches with the map's present width, so it works before and after a resize. Layer n must
    // exist.
    for (int y = 0; y < project.map_height; ++y)
      for (int x = 0; x < project.map_width; ++x)
        if (project.layers[n][y * project.map_width + x] == old_cell(0, 0)) return {x, y};
    return {-1, -1};
  }

  std::vector<int> shown_anchors;
};

// One run through the dialog: some closings by other objects, then "&Resize" with 30 x 15. The
// dialog is shown once more than `pressed` has entries, so `shown` is one longer.
struct AnchorCase {
  const char* name;
  std::vector<int> pressed;    // objects that close the dialog before "&Resize"
  std::vector<int> shown;      // the anchor marked at each showing
  std::pair<int, int> corner;  // where old cell (0, 0) lands growing to 30 x 15
};

// GoogleTest finds this by overload and prints the case's name in place of the struct's bytes.
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

// Growing from 20 x 10 to 30 x 15 adds 10 columns and 5 rows. The centre puts half of them,
// rounded down, before the old map: (5, 2). Anchor 9 puts all of them before it: (10, 5). Anchor 7
// puts only the rows there: (0, 5). The -1 in the last case is what Allegro returns when a dialog
// is closed with ESC.
const AnchorCase kAnchorCases[] = {
    {"opens on the centre", {}, {5}, {5, 2}},
    {"anchor 9 places the map bottom right", {kAnchor1 + 8}, {5, 9}, {10, 5}},
    {"anchor 3 twice goes back to the centre", {kAnchor1 + 2, kAnchor1 + 2}, {5, 3, 5}, {5, 2}},
    {"anchor 1 then 7", {kAnchor1, kAnchor1 + 6}, {5, 1, 7}, {0, 5}},
    {"the centre pressed again stays the centre", {kAnchor1 + 4}, {5, 5}, {5, 2}},
    {"ESC shows the dialog again with its anchor", {kAnchor1, -1}, {5, 1, 1}, {0, 0}},
};

class AnchorCases : public ResizeDialog, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorCases, TheSelectedAnchorPlacesTheOldMap) {
  const AnchorCase& c = GetParam();
  // Queue order is showing order, so the presses must be queued before the answer that resizes.
  for (int obj : c.pressed) press(obj);
  resize_to("0030", "0015");
  resize_map();
  EXPECT_EQ(shown_anchors, c.shown);
  ASSERT_EQ(project.map_width, 30);
  ASSERT_EQ(project.map_height, 15);
  EXPECT_EQ(where_corner_went(0), c.corner);
  EXPECT_EQ(where_corner_went(4), c.corner);
  EXPECT_TRUE(harness.alerts.empty());
}

INSTANTIATE_TEST_SUITE_P(Resize, AnchorCases, ::testing::ValuesIn(kAnchorCases),
                         harness::case_name);

// Shows the dialog twice. The first showing types a width and closes on an anchor button; the
// second must still hold "25", not "0020" made afresh from the map's size.
TEST_F(ResizeDialog, OpensCentredWithTheSizeAsFourDigitsAndKeepsWhatWasTyped) {
  std::vector<std::string> widths, heights;
  std::vector<DIALOG> first;
  harness.answer_dialog([&](DIALOG* d) {
    // These copies of the objects outlast the dialog, but their dp members still point at the live
    // text. That is why the texts are copied into strings on the lines below.
    first.assign(d, d + harness::dialog_size(d));
    widths.push_back(static_cast<const char*>(d[kWidthField].dp));
    heights.push_back(static_cast<const char*>(d[kHeightField].dp));
    harness::type_into(d[kWidthField], "25");
    return kAnchor1;
  });
  harness.answer_dialog([&](DIALOG* d) {
    widths.push_back(static_cast<const char*>(d[kWidthField].dp));
    return kResize;
  });
  resize_map();
  EXPECT_EQ(widths, (std::vector<std::string>{"0020", "25"}));
  EXPECT_EQ(heights, (std::vector<std::string>{"0010"}));
  ASSERT_EQ(first.size(), 19u);
  // No object has the focus when the dialog opens.
  EXPECT_EQ(harness.dialogs.at(0).focus, -1);
  EXPECT_EQ(harness.dialogs[0].texts[1], "Map Centering");
  EXPECT_EQ(first[kResize].key, 'r');
  EXPECT_EQ(first[kCancel].key, 'c');
  // For an Allegro edit field d1 is the longest text it takes, here four digits.
  EXPECT_EQ(first[kWidthField].d1, 4);
  // The field edits the project's own buffer, which is how typed text survives from one showing to
  // the next.
  EXPECT_EQ(first[kHeightField].dp, project.edit_map_height);
  EXPECT_EQ(first[kAnchor1].x, 20);  // 320 / 2 - 160 = 0 across, 200 / 2 - 100 = 0 down
  EXPECT_EQ(first[kAnchor1].y, 30);
  for (const DIALOG& o : first) EXPECT_EQ(o.bg, makecol(255, 255, 255));
  // "25" needs no leading zeros to be accepted, and the height nobody typed in keeps the map's 10.
  EXPECT_EQ(project.map_width, 25);
  EXPECT_EQ(project.map_height, 10);
}

struct SizeCase {
  const char* name;
  const char* width;
  const char* height;
  const char* refusal;  // nullptr: accepted
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The cases sit on both sides of each minimum: 15 and 16 across, 7 and 8 down. "1x" shows that one
// stray character refuses the whole text. "0015" with "~~~~" shows that the width's size is
// checked before the height is even read as a number.
const SizeCase kSizeCases[] = {
    {"width 15 is too small", "0015", "0010", "Map width too small (min 16)"},
    {"height 7 is too small", "0016", "0007", "Map height too small (min 8)"},
    {"an empty width is 0", "", "0010", "Map width too small (min 16)"},
    {"a width that is no number", "~~~~", "0010", "Map width must be a number"},
    {"a height that is no number", "0020", "1x", "Map height must be a number"},
    {"the width is judged first", "0015", "~~~~", "Map width too small (min 16)"},
    {"16 x 8 is accepted", "0016", "0008", nullptr},
    {"9999 is the widest", "9999", "8", nullptr},
};

class SizeCases : public ResizeDialog, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeCases, RefusedSizesChangeNothing) {
  const SizeCase& c = GetParam();
  resize_to(c.width, c.height);
  // Queued only for a refusal, as an accepted size shows no alert.
  if (c.refusal) harness.answer_alert(1);
  // Kept to compare addresses: a refusal must leave the very same grid in place, not an equal
  // copy.
  const int16_t* layer0 = project.layers[0].get();
  resize_map();
  if (c.refusal) {
    EXPECT_EQ(
        harness.alerts,
        (std::vector<AlertCall>{alert_call(c.refusal, nullptr, nullptr, "&OK", nullptr, 'o', 0)}));
    EXPECT_EQ(project.map_width, 20);
    EXPECT_EQ(project.map_height, 10);
    EXPECT_EQ(project.layers[0].get(), layer0);
    EXPECT_EQ(project.view_x, 3);
    EXPECT_TRUE(project.undo_cells);
  } else {
    EXPECT_TRUE(harness.alerts.empty());
    EXPECT_EQ(project.map_width, parse_decimal(c.width));
    EXPECT_EQ(project.map_height, parse_decimal(c.height));
  }
  // A refused size ends the dialog too; it isn't shown again for another try.
  EXPECT_EQ(harness.dialogs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Resize, SizeCases, ::testing::ValuesIn(kSizeCases), harness::case_name);

TEST_F(ResizeDialog, AResizeRebuildsEveryLayerAndForgetsTheUndoCopy) {
  // Four more columns and four more rows, centred, put old cell (0, 0) at (2, 2). New cell (0, 0)
  // therefore lies outside the old map and must be 0.
  resize_to("0024", "0014");
  resize_map();
  for (int n = 0; n < kLayerCount; ++n)
    EXPECT_EQ(project.layers[n] != nullptr, n == 0 || n == 1 || n == 4) << n;
  // The current layer must lead to its new grid, since the old one has been replaced.
  EXPECT_EQ(project.current_cells(), project.layers[1].get());
  EXPECT_EQ(where_corner_went(1), std::make_pair(2, 2));
  EXPECT_EQ(project.layers[1][0], 0);  // a new cell
  EXPECT_EQ(project.view_x, 0);
  EXPECT_EQ(project.view_y, 0);
  EXPECT_FALSE(project.undo_cells);
}

// The map editor redraws its screen after the dialog (tests/mapedit/map_editor_test.cpp).
TEST_F(ResizeDialog, CancelChangesNothingWhateverWasTyped) {
  harness.answer_dialog([](DIALOG* d) {
    harness::type_into(d[kWidthField], "0040");
    return kCancel;
  });
  const int16_t* layer1 = project.layers[1].get();
  resize_map();
  EXPECT_EQ(project.map_width, 20);
  EXPECT_EQ(project.layers[1].get(), layer1);
  EXPECT_TRUE(project.undo_cells);
  EXPECT_TRUE(harness.alerts.empty());
}

TEST_F(ResizeDialog, WithoutMemoryTheMapStaysAsItWas) {
  resize_to("0040", "0020");
  harness.answer_alert(1);
  const int16_t* layer1 = project.layers[1].get();
  // Layer 1 is current, so the checks below cover both its grid's address and its contents.
  resize_map(failing_allocator);
  EXPECT_EQ(harness.alerts,
            (std::vector<AlertCall>{alert_call("Not enough memory to do this", nullptr, nullptr,
                                               "&OK", nullptr, 'o', 0)}));
  EXPECT_EQ(project.map_width, 20);
  EXPECT_EQ(project.map_height, 10);
  EXPECT_EQ(project.current_cells(), layer1);
  EXPECT_EQ(where_corner_went(1), std::make_pair(0, 0));
}

}  // namespace
