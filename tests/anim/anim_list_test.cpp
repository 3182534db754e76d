#include "anim/anim_list.h"

#include <gtest/gtest.h>

#include <string>

#include "anim/anim_engine.h"
#include "anim/anim_fixture.h"
#include "anim/anim_frames.h"

namespace {

// Anim i has reference block 10 + i and frames 100 + 10i, 101 + 10i, ... (i
// frames), so that every anim's content is told apart.
AnimDef numbered(int i) {
  AnimDef s;
  s.type = static_cast<uint8_t>(i % kStoredAnimTypes);
  s.delay = static_cast<int8_t>(i + 1);
  s.user_byte = static_cast<uint8_t>(0xA0 + i);
  s.reference = 10 + i;
  for (int k = 0; k < i; ++k) s.frames.push_back(100 + 10 * i + k);
  return s;
}

class AnimListTest : public AnimAreaTest {
 protected:
  std::vector<AnimDef> build_numbered(int n) {
    std::vector<AnimDef> defs;
    for (int i = 0; i < n; ++i) defs.push_back(numbered(i));
    build_anims(defs);
    return defs;
  }
};

AnimDef fresh_anim() { return {kAnimNone, 3, 0, {}, 0}; }

enum class Op { kNew, kCut, kPaste };

struct RenumberCase {
  const char* name;
  Op op;
  int anims;
  int current;
  std::vector<int16_t> cells_before;
  std::vector<int16_t> cells_after;
  int current_after;
};
std::ostream& operator<<(std::ostream& os, const RenumberCase& c) { return os << c.name; }

class CellRenumbering : public AnimListTest, public ::testing::WithParamInterface<RenumberCase> {};

// Every cell of both layers and of the brush keeps naming the anim it named
// (or block 0 for a cut anim); still blocks are never touched; every anim
// keeps its content, in the list order the operation gives.
TEST_P(CellRenumbering, CellsAndContentFollowTheirAnims) {
  const RenumberCase& c = GetParam();
  std::vector<AnimDef> expected = build_numbered(c.anims);
  project.current_anim = static_cast<int16_t>(c.current);
  put_cells(c.cells_before);

  AnimEditResult r = AnimEditResult::kNothingToDo;
  switch (c.op) {
    case Op::kNew:
      r = new_anim();
      expected.insert(expected.begin() + (c.anims == 0 ? 0 : c.current + 1), fresh_anim());
      break;
    case Op::kCut:
      r = cut_anim();
      expected.erase(expected.begin() + c.current);
      break;
    case Op::kPaste:
      ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
      r = paste_anim();
      expected.insert(expected.begin() + c.current, expected[c.current]);
      break;
  }
  ASSERT_EQ(r, AnimEditResult::kDone);
  EXPECT_EQ(all_cells(), placed_cells(c.cells_after));
  EXPECT_EQ(all_content(), expected);
  EXPECT_EQ(project.anim_count, static_cast<int>(expected.size()));
  EXPECT_EQ(project.current_anim, c.current_after);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CellRenumbering,
    ::testing::Values(
        RenumberCase{"NewAfterAnim2Of5",
                     Op::kNew,
                     5,
                     2,
                     {0, 64, -16, -32, -48, -64, -80},
                     {0, 64, -16, -32, -48, -80, -96},
                     3},
        RenumberCase{"NewAfterLastOf2", Op::kNew, 2, 1, {-16, -32, 96}, {-16, -32, 96}, 2},
        RenumberCase{"NewOnEmptyList", Op::kNew, 0, 0, {0, 32}, {0, 32}, 0},
        RenumberCase{"CutAnim1Of3", Op::kCut, 3, 1, {-16, -32, -48, 32}, {-16, 0, -32, 32}, 1},
        RenumberCase{"CutLastOf3", Op::kCut, 3, 2, {-16, -32, -48}, {-16, -32, 0}, 1},
        RenumberCase{"CutAnim0Of3", Op::kCut, 3, 0, {-16, -32, -48}, {0, -16, -32}, 0},
        RenumberCase{"CutOnlyAnim", Op::kCut, 1, 0, {-16, 64}, {0, 64}, 0},
        RenumberCase{"PasteBeforeAnim0Of2", Op::kPaste, 2, 0, {-16, -32, 0}, {-32, -48, 0}, 1},
        RenumberCase{"PasteBeforeAnim2Of4",
                     Op::kPaste,
                     4,
                     2,
                     {-16, -32, -48, -64},
                     {-16, -32, -64, -80},
                     3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimListTest, NewAnimOnEmptyListStartsWithoutFrames) {
  ASSERT_EQ(new_anim(), AnimEditResult::kDone);
  const AnimRecord a = anim_record(0);
  EXPECT_EQ(a.type, kAnimNone);
  EXPECT_EQ(a.delay, 3);
  EXPECT_EQ(a.delay_counter, 3);
  EXPECT_EQ(a.user_byte, 0);
  EXPECT_EQ(a.first_frame, -32);  // directly below the marker, now in slot 1
  EXPECT_EQ(a.end_frame, a.first_frame);
  EXPECT_EQ(a.current_frame, a.first_frame);
  EXPECT_EQ(frame_entry(a.first_frame - 4), 0);
  EXPECT_TRUE(anim_slot_is_marker(1));
  EXPECT_EQ(project.current_anim, 0);
  EXPECT_EQ(anim_area_free_bytes(), kAnimAreaSize - 32 - 4);
}

// A pasted anim equals the copied one in everything but its positions, and
// starts on its first frame; the clipboard stays filled for further pastes.
TEST_F(AnimListTest, CopyThenPasteGivesAnEqualAnim) {
  AnimDef s;
  s.type = kAnimPpRev;
  s.delay = 7;
  s.user_byte = 0x5A;
  s.reference = 9;
  s.frames = {4, 5, 6};
  build_anims({numbered(0), s});
  AnimRecord original = anim_record(1);
  original.delay_counter = 2;
  store_anim_record(1, original);

  project.current_anim = 1;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  project.current_anim = 0;
  ASSERT_EQ(paste_anim(), AnimEditResult::kDone);
  ASSERT_EQ(paste_anim(), AnimEditResult::kDone);

  for (int i : {0, 1}) {
    EXPECT_EQ(content(i), s) << "paste " << i;
    const AnimRecord pasted = anim_record(i);
    EXPECT_EQ(pasted.delay_counter, 2);
    EXPECT_EQ(pasted.current_frame, pasted.first_frame);
  }
  EXPECT_EQ(content(2), numbered(0));
  EXPECT_EQ(content(3), s);
  EXPECT_EQ(project.current_anim, 2);
}

TEST_F(AnimListTest, PasteIntoEmptyListMakesThePastedAnimCurrent) {
  build_numbered(3);
  project.current_anim = 2;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(cut_anim(), AnimEditResult::kDone);
  ASSERT_EQ(project.anim_count, 0);
  ASSERT_EQ(paste_anim(), AnimEditResult::kDone);
  EXPECT_EQ(project.anim_count, 1);
  EXPECT_EQ(project.current_anim, 0);
  EXPECT_EQ(content(0), numbered(0));  // the last cut was anim 0
}

// Without their precondition the operations change nothing at all.
TEST_F(AnimListTest, PreconditionsMissingChangeNothing) {
  const std::vector<uint8_t> before = area_bytes();
  EXPECT_EQ(cut_anim(), AnimEditResult::kNothingToDo);
  EXPECT_EQ(copy_anim(), AnimEditResult::kNothingToDo);
  EXPECT_EQ(paste_anim(), AnimEditResult::kNothingToDo);  // nothing was ever copied
  EXPECT_EQ(area_bytes(), before);
  EXPECT_FALSE(project.anim_clipboard);

  project.anim_area.reset();
  EXPECT_EQ(new_anim(), AnimEditResult::kNothingToDo);
  EXPECT_EQ(count_anims(), 0);
}

// A selection left beyond the list (or -1) acts on the nearest anim instead of
// opening a slot past the end marker.
TEST_F(AnimListTest, StaleSelectionActsInsideTheList) {
  build_numbered(3);
  project.current_anim = 7;
  ASSERT_EQ(new_anim(), AnimEditResult::kDone);
  EXPECT_EQ(project.current_anim, 3);
  EXPECT_EQ(content(3), fresh_anim());
  EXPECT_EQ(count_anims(), 4);

  project.current_anim = -1;
  ASSERT_EQ(cut_anim(), AnimEditResult::kDone);
  EXPECT_EQ(content(0), numbered(1));
}

// --- limits ----------------------------------------------------------------

class AnimAreaFull : public AnimListTest {
 protected:
  // Anim 0 (3 frames, to be pasted) and a filler anim whose frames leave
  // exactly `free` bytes below the lowest list.
  void fill_leaving(int free) {
    AnimDef filler;
    filler.reference = 1;
    const int used = kAnimRecordSize * 3 + 16 + free;  // two records, the marker, 3 frames + ref
    const int frames = (kAnimAreaSize - used) / 4 - 1;
    filler.frames.assign(static_cast<size_t>(frames), 2);
    AnimDef pasted = numbered(3);
    build_anims({pasted, filler});
    ASSERT_EQ(anim_area_free_bytes(), free);
    project.current_anim = 0;
    put_cells({-16, -32, 64});
  }
};

struct FullCase {
  const char* name;
  int free;
  bool fits;
};
std::ostream& operator<<(std::ostream& os, const FullCase& c) { return os << c.name; }

class AnimAreaRoom : public AnimAreaFull, public ::testing::WithParamInterface<FullCase> {};

// Each operation that grows the area is refused, with nothing moved, when the
// free bytes below the lowest list fall short of what it needs by one entry;
// with exactly enough it succeeds.
TEST_P(AnimAreaRoom, NewPasteAndInsertNeedTheirBytes) {
  const FullCase& c = GetParam();
  const std::string name = c.name;
  fill_leaving(c.free);
  if (name.starts_with("Paste")) {
    ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  }
  const std::vector<uint8_t> area = area_bytes();
  const std::vector<int16_t> cells = all_cells();

  AnimEditResult r;
  if (name.starts_with("New"))
    r = new_anim();
  else if (name.starts_with("Paste"))
    r = paste_anim();
  else
    r = insert_frame(5);

  if (c.fits) {
    EXPECT_EQ(r, AnimEditResult::kDone);
    EXPECT_EQ(anim_area_free_bytes(), 0);
  } else {
    EXPECT_EQ(r, AnimEditResult::kAreaFull);
    EXPECT_STREQ(anim_edit_alert_text(r), kAnimAreaFullText);
    EXPECT_EQ(area_bytes(), area);
    EXPECT_EQ(all_cells(), cells);
    EXPECT_EQ(project.current_anim, 0);
    EXPECT_EQ(project.frame_insert_pos, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, AnimAreaRoom,
                         ::testing::Values(FullCase{"NewShort", 16, false},
                                           FullCase{"NewExact", 20, true},
                                           FullCase{"PasteShort", 28, false},  // 16 + 16 needed
                                           FullCase{"PasteExact", 32, true},
                                           FullCase{"InsertShort", 0, false},
                                           FullCase{"InsertExact", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cells can name anims 0..2047: a 2,049th anim is refused, the 2,048th is
// named by -32,768.
TEST_F(AnimListTest, AnimNumbersStopAt2047) {
  build_plain_anims(kMaxAnims - 1);
  project.current_anim = kMaxAnims - 2;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  ASSERT_EQ(new_anim(), AnimEditResult::kDone);
  EXPECT_EQ(project.current_anim, kMaxAnims - 1);
  EXPECT_EQ(anim_cell(project.current_anim), -32768);

  const std::vector<uint8_t> area = area_bytes();
  EXPECT_EQ(new_anim(), AnimEditResult::kTooManyAnims);
  EXPECT_EQ(paste_anim(), AnimEditResult::kTooManyAnims);
  EXPECT_STREQ(anim_edit_alert_text(AnimEditResult::kTooManyAnims), kTooManyAnimsText);
  EXPECT_EQ(area_bytes(), area);
  EXPECT_EQ(project.anim_count, kMaxAnims);
}

// A cell that already names anim 2047 (a dangling cell from a damaged file)
// cannot move one further without wrapping into the still blocks: the
// insertion is refused and every cell stays.
TEST_F(AnimListTest, RenumberingNeverWrapsACellIntoTheBlocks) {
  build_numbered(3);
  project.current_anim = 0;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  put_cells({-16, -32});
  brush_cells(project.brushes[kBrush])[7] = -32768;
  const std::vector<int16_t> cells = all_cells();
  const std::vector<uint8_t> area = area_bytes();

  EXPECT_EQ(new_anim(), AnimEditResult::kCellOutOfRange);
  EXPECT_EQ(paste_anim(), AnimEditResult::kCellOutOfRange);
  EXPECT_STREQ(anim_edit_alert_text(AnimEditResult::kCellOutOfRange), kCellOutOfRangeText);
  EXPECT_EQ(all_cells(), cells);
  EXPECT_EQ(area_bytes(), area);
}

struct ClipboardCase {
  int frames;
  AnimEditResult expected;
};

class ClipboardLimit : public AnimListTest, public ::testing::WithParamInterface<ClipboardCase> {};

// The clipboard holds a reference entry and 509 frames; a longer anim is
// neither copied nor cut, and whatever the clipboard held stays.
TEST_P(ClipboardLimit, LongFrameListsAreRefused) {
  const ClipboardCase& c = GetParam();
  AnimDef big;
  big.reference = 3;
  for (int k = 0; k < c.frames; ++k) big.frames.push_back(k % 1000);
  build_anims({numbered(2), big});
  project.current_anim = 0;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  const std::vector<uint8_t> clip(project.anim_clipboard.get(),
                                  project.anim_clipboard.get() + kAnimClipboardSize);

  project.current_anim = 1;
  EXPECT_EQ(copy_anim(), c.expected);
  EXPECT_EQ(cut_anim(), c.expected);
  if (c.expected == AnimEditResult::kDone) {
    EXPECT_EQ(count_anims(), 1);
    ASSERT_EQ(paste_anim(), AnimEditResult::kDone);  // before anim 0, now current again
    EXPECT_EQ(content(0), big);
  } else {
    EXPECT_STREQ(anim_edit_alert_text(c.expected), kTooLongToCopyText);
    EXPECT_EQ(count_anims(), 2);
    EXPECT_EQ(content(1), big);
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), project.anim_clipboard.get()));
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ClipboardLimit,
                         ::testing::Values(ClipboardCase{509, AnimEditResult::kDone},
                                           ClipboardCase{510, AnimEditResult::kTooLongToCopy}));

// After list operations the reset and the engine play every anim's own
// frames from its new place in the area.
TEST_F(AnimListTest, MovedAnimsStillPlayTheirFrames) {
  AnimDef loop;
  loop.type = kAnimLoopF;
  loop.reference = 9;
  loop.frames = {1, 2, 3};
  build_anims({numbered(1), loop});
  project.current_anim = 0;
  ASSERT_EQ(new_anim(), AnimEditResult::kDone);  // the loop is anim 2 now
  project.current_anim = 0;
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);
  ASSERT_EQ(paste_anim(), AnimEditResult::kDone);  // and anim 3
  reset_anims();
  std::string seen;
  for (int t = 0; t < 4; ++t) {
    seen += std::to_string(shown_block(3));
    step_anims();
  }
  EXPECT_EQ(seen, "1231");
}

}  // namespace
