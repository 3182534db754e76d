// Random sequences of anim list and frame operations, checked after every
// step against a plain model kept beside the project: a list of anims, each a
// list of block numbers, and for every cell the anim it names. Whatever moves
// inside the area, every anim must keep its content and every cell its anim.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "anim/anim_engine.h"
#include "anim/anim_fixture.h"
#include "anim/anim_frames.h"
#include "anim/anim_list.h"

namespace {

struct PlainCell {
  int anim;       // -1 for a still block
  int16_t block;  // the cell value of a still block
};

// Cells name anims by list index, not by identity, so each insertion or removal in anims has to
// renumber them as well. current may be stale, from -1 to n(); acting() turns it into a usable
// index.
struct PlainModel {
  std::vector<AnimDef> anims;
  std::optional<AnimDef> clipboard;
  std::vector<PlainCell> cells;
  int current = 0;
  int insert_pos = 0;

  // The records need one slot more than there are anims, for the end marker, and each list one
  // 4-byte entry more than its frames, for the reference block. A single anim with 3 frames uses 2
  // * 16 + 4 * 4 = 48 bytes.
  int free_bytes() const {
    int used = kAnimRecordSize * (static_cast<int>(anims.size()) + 1);
    for (const AnimDef& a : anims) used += 4 * (static_cast<int>(a.frames.size()) + 1);
    return kAnimAreaSize - used;
  }
  int n() const { return static_cast<int>(anims.size()); }
  // The empty case is split off because std::clamp with an upper bound of -1 below the lower bound
  // 0 is undefined.
  int acting() const { return anims.empty() ? 0 : std::clamp(current, 0, n() - 1); }
  // Still blocks carry -1 and first is at least 0, so they are never shifted.
  void anims_from(int first, int by) {
    for (PlainCell& c : cells)
      if (c.anim >= first) c.anim += by;
  }
};

struct InvariantCase {
  const char* name;
  unsigned seed;
  int filler_free;  // 0: start empty; else one long anim leaves this many bytes free
};
std::ostream& operator<<(std::ostream& os, const InvariantCase& c) { return os << c.name; }

class AnimInvariant : public AnimAreaTest, public ::testing::WithParamInterface<InvariantCase> {
 protected:
  PlainModel m;
  std::mt19937 rng;

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  std::vector<int16_t> expected_cells() const {
    std::vector<int16_t> v;
    for (const PlainCell& c : m.cells) v.push_back(c.anim < 0 ? c.block : anim_cell(c.anim));
    return v;
  }

  // The index order, layer 0, layer 2, then the brush, must match that of all_cells(), against
  // which expected_cells() is compared.
  void write_cell(size_t k, int16_t value) {
    if (k < kCells)
      project.layers[0][k] = value;
    else if (k < 2 * kCells)
      project.layers[2][k - kCells] = value;
    else
      brush_cells(project.brushes[kBrush])[k - 2 * kCells] = value;
  }

  // Every record's current frame lies on its own list (reference entry to end).
  static void expect_positions_on_own_lists(const char* after) {
    for (int i = 0; !anim_slot_is_marker(i); ++i) {
      const AnimRecord a = anim_record(i);
      // Entries are 4 bytes, so first_frame - 4 is the reference entry.
      EXPECT_GE(a.current_frame, a.first_frame - 4) << "anim " << i << " after " << after;
      EXPECT_LE(a.current_frame, a.end_frame) << "anim " << i << " after " << after;
    }
  }

  // After stepping, the entry each anim shows is one of its own.
  static void expect_shown_entries_valid() {
    for (int i = 0; !anim_slot_is_marker(i); ++i) {
      const AnimRecord a = anim_record(i);
      if (a.type == kAnimNone || a.type == kAnimOnceFinished || a.first_frame == a.end_frame)
        continue;  // the reference entry by rule
      EXPECT_GE(a.current_frame, a.first_frame) << "anim " << i;
      EXPECT_LT(a.current_frame, a.end_frame) << "anim " << i;
      EXPECT_EQ((a.current_frame - a.first_frame) % 4, 0) << "anim " << i;
    }
  }
};

TEST_P(AnimInvariant, EveryAnimKeepsItsFramesAndEveryCellItsAnim) {
  const InvariantCase& param = GetParam();
  rng.seed(param.seed);
  if (param.filler_free > 0) {
    AnimDef filler{kAnimLoopF, 0, 5, {}, 0};
    // The two records are the filler's and the end marker's; the -1 leaves room for the reference
    // entry.
    const int frames = (kAnimAreaSize - 2 * kAnimRecordSize - param.filler_free) / 4 - 1;
    for (int k = 0; k < frames; ++k) filler.frames.push_back(k % 1024);
    build_anims({filler});
    m.anims.push_back(filler);
  }
  // This must equal what put_cells({}) leaves in the project, since the very first step compares
  // all cells.
  for (size_t k = 0; k < all_cells().size(); ++k) m.cells.push_back({-1, 32});
  put_cells({});
  project.current_anim = 0;

  int refusals = 0;
  int successes = 0;
  // Indexed by op, so the order has to follow the case numbers below.
  const char* names[] = {"new",    "cut",   "copy", "paste", "insert", "delete",
                         "select", "paint", "step", "type",  "delay",  "ref"};
  for (int step = 0; step < 3000; ++step) {
    const int op = pick(0, 11);
    const int n = m.n();
    // Taken before the operation: the list operations act on the clamped selection, so -1 means
    // anim 0 and n means anim n - 1.
    const int c = m.acting();
    AnimEditResult r = AnimEditResult::kDone;
    AnimEditResult want = AnimEditResult::kDone;
    switch (op) {
      case 0: {  // new after the current anim
        // The expected refusal is worked out from the model before the call, while both sides
        // still describe the same state.
        want = m.free_bytes() < kNewAnimBytes ? AnimEditResult::kAreaFull : AnimEditResult::kDone;
        r = new_anim();
        if (want == AnimEditResult::kDone) {
          const int at = n == 0 ? 0 : c + 1;
          m.anims.insert(m.anims.begin() + at, AnimDef{kAnimNone, 3, 0, {}, 0});
          // The new anim is already in place, so cells that named the anim formerly at this index
          // move up by one and none names the new anim.
          m.anims_from(at, 1);
          m.current = at;
        }
        break;
      }
      case 1:    // cut
      case 2: {  // copy
        // The reference entry counts towards the clipboard's limit, so 509 frames still fit and
        // 510 do not.
        if (n == 0)
          want = AnimEditResult::kNothingToDo;
        else if (m.anims[c].frames.size() + 1 > kAnimClipboardFrames / 4)
          want = AnimEditResult::kTooLongToCopy;
        r = op == 1 ? cut_anim() : copy_anim();
        // A refusal leaves the model as it was, so the comparisons after the switch also prove
        // that the project did not change.
        if (want != AnimEditResult::kDone) break;
        m.clipboard = m.anims[c];
        if (op == 1) {
          m.anims.erase(m.anims.begin() + c);
          for (PlainCell& cell : m.cells) {
            if (cell.anim == c)
              cell = {-1, 0};
            else if (cell.anim > c)
              --cell.anim;
          }
          // n() is already the reduced count. Cutting anim 2 of 3 gives c == 2 == n(), so anim 1
          // is selected; cutting the only anim would give -1, which max raises to 0.
          m.current = std::max(0, c == m.n() ? m.n() - 1 : c);
        }
        break;
      }
      case 3: {  // paste before the current anim
        if (!m.clipboard)
          want = AnimEditResult::kNothingToDo;
        else if (m.free_bytes() < kAnimRecordSize + 4 * int(m.clipboard->frames.size() + 1))
          want = AnimEditResult::kAreaFull;
        r = paste_anim();
        if (want != AnimEditResult::kDone) break;
        m.anims.insert(m.anims.begin() + c, *m.clipboard);
        // Cells of the anim at c follow it to c + 1, and so does the selection; only on an empty
        // list does the pasted anim become current.
        m.anims_from(c, 1);
        m.current = n == 0 ? 0 : c + 1;
        break;
      }
      case 4:    // insert a frame
      case 5: {  // delete a frame
        // Frame edits do nothing for a stale selection, unlike the list operations, so a valid
        // index is stored first.
        project.current_anim = static_cast<int16_t>(c);
        m.current = c;
        if (n == 0) {
          want = AnimEditResult::kNothingToDo;
          r = op == 4 ? insert_frame(1) : delete_frame();
          break;
        }
        std::vector<int>& frames = m.anims[c].frames;
        const int count = static_cast<int>(frames.size());
        // Position count is the end, where an insertion appends and a deletion does nothing; count
        // + 1 is beyond it, where both are refused.
        m.insert_pos = pick(0, count + 1);
        project.frame_insert_pos = m.insert_pos;
        if (op == 4) {
          const int block = pick(0, 1023);
          // The position is tested before the room, so a bad position in a full area still gives
          // kNothingToDo.
          if (m.insert_pos > count)
            want = AnimEditResult::kNothingToDo;
          else if (m.free_bytes() < 4)
            want = AnimEditResult::kAreaFull;
          r = insert_frame(block);
          if (want == AnimEditResult::kDone) {
            frames.insert(frames.begin() + m.insert_pos, block);
            ++m.insert_pos;
          }
        } else {
          if (m.insert_pos >= count) want = AnimEditResult::kNothingToDo;
          r = delete_frame();
          // Deleting leaves the insertion point on the frame that followed, whereas inserting
          // moves it past the new one.
          if (want == AnimEditResult::kDone) frames.erase(frames.begin() + m.insert_pos);
        }
        EXPECT_EQ(project.frame_insert_pos, m.insert_pos) << "step " << step;
        break;
      }
      case 6:  // select another anim, sometimes a stale number
        m.current = pick(-1, n);
        project.current_anim = static_cast<int16_t>(m.current);
        break;
      case 7: {  // paint a cell with an anim or a still block
        const size_t k = static_cast<size_t>(pick(0, static_cast<int>(m.cells.size()) - 1));
        if (n > 0 && pick(0, 3) > 0) {
          m.cells[k] = {pick(0, n - 1), 0};
        } else {
          // The largest value, 32 * 1023 = 32736, still fits int16_t; anims use the negative
          // values.
          m.cells[k] = {-1, static_cast<int16_t>(32 * pick(0, 1023))};
        }
        write_cell(k, m.cells[k].anim < 0 ? m.cells[k].block : anim_cell(m.cells[k].anim));
        break;
      }
      case 8: {  // run the anims a while, from wherever the edits left them
        for (int t = pick(1, 6); t > 0; --t) step_anims();
        expect_shown_entries_valid();
        // Stepping can leave an anim in the finished state, while the model keeps its stored type,
        // so the anims are reset before the contents are compared.
        reset_anims();
        break;
      }
      case 9:     // type
      case 10:    // delay
      case 11: {  // reference block
        if (n == 0) break;
        project.current_anim = static_cast<int16_t>(c);
        m.current = c;
        AnimDef& a = m.anims[c];
        if (op == 9) {
          next_anim_type();
          a.type = a.type == kAnimPpRev ? uint8_t{kAnimNone} : static_cast<uint8_t>(a.type + 1);
        } else if (op == 10) {
          if (pick(0, 1)) {
            // The expectation reads the delay before the model changes it: at 99 the call must
            // report no change.
            EXPECT_EQ(delay_up(), a.delay < 99);
            if (a.delay < 99) ++a.delay;
          } else {
            EXPECT_EQ(delay_down(), a.delay > 0);
            if (a.delay > 0) --a.delay;
          }
        } else {
          const int block = pick(0, 2047);
          ASSERT_EQ(set_reference_block(block), AnimEditResult::kDone);
          a.reference = block;
        }
        break;
      }
    }
    // Operations from 6 on leave both results at kDone and add nothing to the two counters.
    ASSERT_EQ(r, want) << names[op] << " at step " << step;
    (r == AnimEditResult::kDone ? successes : refusals) += op <= 5 ? 1 : 0;

    ASSERT_EQ(all_content(), m.anims) << names[op] << " at step " << step;
    ASSERT_EQ(all_cells(), expected_cells()) << names[op] << " at step " << step;
    ASSERT_EQ(anim_area_free_bytes(), m.free_bytes()) << names[op] << " at step " << step;
    // Refused list operations are checked too: they must leave even a stale selection as it was.
    if (op <= 3) {
      ASSERT_EQ(project.anim_count, m.n()) << names[op] << " at step " << step;
      ASSERT_EQ(project.current_anim, m.current) << names[op] << " at step " << step;
    }
    expect_positions_on_own_lists(names[op]);
    // The helpers' EXPECT failures do not end the test, so this stops at the first bad step
    // instead of repeating the error through the rest of the run.
    if (HasFailure()) FAIL() << names[op] << " at step " << step;
  }
  // The run must have exercised both the operations and their refusals.
  EXPECT_GT(successes, 500);
  EXPECT_GT(refusals, 20);
}

// NearlyFull starts with about 600 bytes free, enough for 30 new anims of 20 bytes, so that it
// soon meets the full-area refusals. The fixed seeds make a failing run repeatable with the same
// standard library.
INSTANTIATE_TEST_SUITE_P(Sequences, AnimInvariant,
                         ::testing::Values(InvariantCase{"Roomy", 20240601u, 0},
                                           InvariantCase{"NearlyFull", 77u, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
