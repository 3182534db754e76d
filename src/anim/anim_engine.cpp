#include "anim/anim_engine.h"

#include <cstdint>

#include "model/project.h"
#include "model/records.h"

namespace {

// LOOPF .. PPREV and the two ping-pong legs: the types whose frame moves.
bool is_stepping_type(uint8_t type) { return type >= kAnimLoopF && type <= kAnimPpFwdBackwardLeg; }

// A frame inserted or deleted since the last reset can leave the shown
// position off the list (an insertion into an empty list leaves it on the
// end, deleting the shown first frame leaves it on the reference entry). Put
// it back on the nearest frame, so that the anim shows one of its own frames
// and cannot step on past either end through the rest of the area.
void keep_on_list(AnimRecord& a) {
  const int64_t s = a.first_frame;
  const int64_t e = a.end_frame;
  const int64_t c = a.current_frame;
  if (s == e || !is_stepping_type(a.type)) return;
  if (c < s || c >= e || (c - s) % 4 != 0)
    a.current_frame = static_cast<int32_t>(c >= e ? e - 4 : s);
}

// One frame step of a record whose delay has run out, its position on its
// list. Exactly one case applies per step: a state entered here is not
// stepped again in the same tick.
void step_frame(AnimRecord& a) {
  // 64-bit arithmetic: looking one frame beyond either end must not overflow.
  const int64_t s = a.first_frame;
  const int64_t e = a.end_frame;
  if (s == e) return;  // no frames: only the reference entry is ever shown
  int64_t c = a.current_frame;

  switch (a.type) {
    case kAnimLoopF:
      c += 4;
      if (c == e) c = s;
      break;
    case kAnimLoopR:
      c -= 4;
      if (c == s - 4) c = e - 4;
      break;
    case kAnimOnce:
      c += 4;
      if (c == e) {
        a.type = kAnimOnceFinished;
        c = s;
      }
      break;
    case kAnimOnceH:
      if (c != e - 4) c += 4;
      break;
    case kAnimPpFwd:
    case kAnimPpRevForwardLeg: {
      const int64_t old = c;
      c = old + 4;
      if (c == e) {
        c = old - 4;
        a.type = a.type == kAnimPpFwd ? kAnimPpFwdBackwardLeg : kAnimPpRev;
        if (c < s) c = old;  // one frame only
      }
      break;
    }
    case kAnimPpRev:
    case kAnimPpFwdBackwardLeg:
      c -= 4;
      if (c == s - 4) {
        a.type = a.type == kAnimPpRev ? kAnimPpRevForwardLeg : kAnimPpFwd;
        c = s + 4 < e ? s + 4 : s;  // one frame only: stay on it
      }
      break;
    default:
      return;  // NONE, a finished ONCE and unknown values never move
  }
  a.current_frame = static_cast<int32_t>(c);
}

}  // namespace

void step_anims() {
  if (!project.anim_area) return;
  for (int i = 0; !anim_slot_is_marker(i); ++i) {
    AnimRecord a = anim_record(i);
    if (a.type == kAnimNone) continue;  // its counter does not run either
    // The countdown is an 8-bit value: -128 - 1 wraps to 127, as the stored byte does.
    a.delay_counter = static_cast<int8_t>(static_cast<uint8_t>(a.delay_counter) - 1u);
    keep_on_list(a);
    if (a.delay_counter < 0) {
      a.delay_counter = a.delay;
      step_frame(a);
    }
    store_anim_record(i, a);
  }
}
