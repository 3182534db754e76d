// The dialog builder: a table of objects turned into the DIALOG array the
// GUI runs, centred, black on white, with its buffers bound and kept inside
// their limits.
#include "ui/dialog_table.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "model/project.h"
#include "support/harness.h"

namespace {

using Kind = DialogKind;

// Puts a 640 x 480, 16-bit screen under each test and gives project the same size. The expected
// positions below depend on these numbers: change them and the frame's corner moves.
class DialogTable : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    harness.use_screen(640, 480, 16);
    project.screen_width = 640;
    project.screen_height = 480;
  }
};

// One object of each kind on a 200 x 100 frame.
enum Buffer { kName, kNote };
// Positions are relative to the frame's corner. The last value of objects 2 and 3 is an index into
// the buffers passed to build_dialog. The tests address objects by their place in this table, so
// keep the order.
constexpr DialogObject kSample[] = {
    {Kind::kBox, 0, 0, 199, 99, 0, 0, nullptr},
    {Kind::kText, 10, 8, 16, 8, 0, 0, "Name:"},
    {Kind::kEdit, 60, 8, 100, 8, 0, 0, nullptr, kName},
    {Kind::kText, 10, 30, 16, 8, 0, 0, nullptr, kNote},
    {Kind::kBitmap, 10, 50, 24, 24, 0, 0, nullptr},
    {Kind::kButton, 140, 80, 48, 16, 'o', D_EXIT, "&OK"},
};

TEST_F(DialogTable, PlacesEachObjectOnTheCentredFrameBlackOnWhite) {
  char name[9] = "Ann";
  char note[5] = "hi";
  const DialogBuffer buffers[] = {{name, 8}, {note, 4}};
  const auto d = build_dialog(kSample, {200, 100}, buffers);

  // 640 x 480 puts a 200 x 100 frame's corner at (220, 190).
  struct Expected {
    DIALOG_PROC proc;
    int x, y, w, h;
  };
  // Each position is the corner plus the table's offset: the button at (140, 80) lands at (220 +
  // 140, 190 + 80) = (360, 270). Sizes pass through unchanged.
  const Expected expected[] = {
      {d_box_proc, 220, 190, 199, 99},   {d_text_proc, 230, 198, 16, 8},
      {d_edit_proc, 280, 198, 100, 8},   {d_text_proc, 230, 220, 16, 8},
      {d_bitmap_proc, 230, 240, 24, 24}, {d_button_proc, 360, 270, 48, 16},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(d[i].proc, expected[i].proc) << "object " << i;
    EXPECT_EQ(d[i].x, expected[i].x) << "object " << i;
    EXPECT_EQ(d[i].y, expected[i].y) << "object " << i;
    EXPECT_EQ(d[i].w, expected[i].w) << "object " << i;
    EXPECT_EQ(d[i].h, expected[i].h) << "object " << i;
    EXPECT_EQ(d[i].fg, makecol(0, 0, 0)) << "object " << i;
    EXPECT_EQ(d[i].bg, makecol(255, 255, 255)) << "object " << i;
  }
  EXPECT_EQ(d[5].key, 'o');
  EXPECT_EQ(d[5].flags, D_EXIT);
  EXPECT_STREQ(static_cast<const char*>(d[5].dp), "&OK");
  EXPECT_EQ(d[6].proc, nullptr) << "the array ends with the empty object";
}

TEST_F(DialogTable, BindsBuffersAndCutsThemToTheirLimit) {
  struct Case {
    const char* name;
    const char* before;  // what the edit buffer holds when the dialog opens
    const char* shown;
  };
  const Case cases[] = {
      {"short", "Ann", "Ann"},
      {"exactly_the_limit", "ABCDEFGH", "ABCDEFGH"},
      {"overlong", "ABCDEFGHIJK", "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made afresh for each case, because build_dialog cuts the caller's buffer in place. At 16
    // bytes it holds the 11 letters of the overlong case, while the limit handed over stays 8.
    char name[16] = {};
    std::strcpy(name, c.before);
    char note[5] = "hi";
    const DialogBuffer buffers[] = {{name, 8}, {note, 4}};
    const auto d = build_dialog(kSample, {200, 100}, buffers);
    EXPECT_EQ(d[2].dp, name) << "the edit works on the buffer itself";
    EXPECT_STREQ(name, c.shown);
    EXPECT_EQ(d[2].d1, 8);
    EXPECT_EQ(d[2].d2, static_cast<int>(std::strlen(c.shown))) << "the cursor at the end";
    // A text shown from a buffer has no edit limit or cursor.
    EXPECT_EQ(d[3].dp, note);
    EXPECT_EQ(d[3].d1, 0);
    EXPECT_EQ(d[3].d2, 0);
  }
}

// kNote is index 1, so a list of one buffer leaves object 3 without one. Its dp must still point
// at a text, since the GUI procs read through it.
TEST_F(DialogTable, ABufferIndexWithoutABufferBindsAnEmptyTextThatTakesNothing) {
  char name[9] = "Ann";
  const DialogBuffer only_name[] = {{name, 8}};
  const auto d = build_dialog(kSample, {200, 100}, only_name);
  ASSERT_NE(d[3].dp, nullptr);
  EXPECT_STREQ(static_cast<const char*>(d[3].dp), "");
  EXPECT_EQ(d[3].d1, 0);

  // With no buffers at all, even index 0 is out of range, so the edit object gets the same
  // treatment.
  const auto none = build_dialog(kSample, {200, 100});
  ASSERT_NE(none[2].dp, nullptr);
  EXPECT_STREQ(static_cast<const char*>(none[2].dp), "");
  EXPECT_EQ(none[2].d1, 0) << "Allegro's edit proc inserts nothing at d1 0";
  EXPECT_EQ(none[2].d2, 0);
}

TEST_F(DialogTable, FitTextsWidensTextsToWhatTheyDrawAndNothingElse) {
  char name[9] = "Ann";
  char note[5] = "note";
  const DialogBuffer buffers[] = {{name, 8}, {note, 4}};
  const auto kept = build_dialog(kSample, {200, 100}, buffers);
  // The third frame value is the only difference between the two builds, so any other change in
  // width comes from it.
  const auto fitted = build_dialog(kSample, {200, 100, true}, buffers);

  EXPECT_EQ(kept[1].w, 16) << "left as the table has it";
  EXPECT_EQ(fitted[1].w, text_length(font, "Name:"));
  EXPECT_EQ(fitted[3].w, text_length(font, "note")) << "a text shown from a buffer";
  EXPECT_GT(fitted[3].w, 16);
  // The box, edit, bitmap and button keep the table's widths, although the edit and the button
  // carry text too.
  for (int i : {0, 2, 4, 5}) EXPECT_EQ(fitted[i].w, kept[i].w) << "object " << i;
}

TEST_F(DialogTable, NeverWritesPastAShortArray) {
  // Room for three objects and the terminator, then a guard object.
  std::array<DIALOG, 5> out{};
  out[4].x = 12345;
  // The span covers out[0] to out[3] of the five entries: three of the six objects fit, the
  // terminator takes the fourth place, and out[4] shows any write past the end.
  build_dialog(kSample, {200, 100}, {}, std::span<DIALOG>(out.data(), 4));
  EXPECT_EQ(out[2].proc, d_edit_proc);
  EXPECT_EQ(out[3].proc, nullptr) << "terminated where the room ends";
  EXPECT_EQ(out[4].x, 12345);

  // Without room there is no place even for the terminator, so the call must return without
  // writing.
  build_dialog(kSample, {200, 100}, {}, std::span<DIALOG>());  // nothing to write into
}

}  // namespace
