// For the tests that a key pressed with Ctrl does nothing of what the key
// does alone: the press scripted with checks of the screen on either side,
// and the working state that a key may change without touching the document.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "model/project.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace harness {

inline bool same_picture(BITMAP* a, BITMAP* b) {
  if (!a || !b || a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
  return true;
}

// What a key may change beside the document.
struct WorkingSeen {
  int grid_on, current_layer, current_brush, reveal_anims, frame_insert_pos;
  std::string anim_clipboard, block_clipboard;
  bool operator==(const WorkingSeen&) const = default;
};

inline WorkingSeen working_seen() {
  std::string blocks(sizeof project.block_clipboard, '\0');
  std::memcpy(blocks.data(), &project.block_clipboard, blocks.size());
  const uint8_t* anims = project.anim_clipboard.get();
  return {project.grid_on,
          project.current_layer,
          project.current_brush,
          project.reveal_anims,
          project.frame_insert_pos,
          anims ? std::string(anims, anims + kAnimClipboardSize) : std::string(),
          blocks};
}

// What the screen, the document and the working state were at a poll just
// before a press with Ctrl.
struct BeforeCtrlPress {
  BitmapPtr picture;
  std::optional<Document> document;
  std::optional<WorkingSeen> working;
};

// Scripts `scancode` pressed with Ctrl held (and Shift, with shift), down
// for a few polls so that a screen acting on the key alone would have acted,
// and checks at a poll while it is held and at one after it is up that the
// screen shows exactly what it showed just before. The document and working
// state then are kept in the result, for the test to compare with once the
// screen has returned. A screen that moves of its own (the animation preview)
// is not compared: check_screen false.
inline std::shared_ptr<BeforeCtrlPress> press_with_ctrl(ScriptedBackend& h, int scancode,
                                                        bool shift, bool check_screen = true) {
  auto before = std::make_shared<BeforeCtrlPress>();
  h.idle(2).at_poll([before] {
    before->picture.reset(create_bitmap_ex(bitmap_color_depth(screen), screen->w, screen->h));
    blit(screen, before->picture.get(), 0, 0, 0, 0, screen->w, screen->h);
    before->document = clone_document(project);
    before->working = working_seen();
  });
  h.set_shifts(KB_CTRL_FLAG | (shift ? KB_SHIFT_FLAG : 0)).key_down(scancode).idle(3);
  h.at_poll([before, check_screen] {
    if (check_screen) {
      EXPECT_TRUE(same_picture(screen, before->picture.get())) << "the screen changed while held";
    }
  });
  h.key_up(scancode).set_shifts(0).idle(2);
  h.at_poll([before, check_screen] {
    if (check_screen) {
      EXPECT_TRUE(same_picture(screen, before->picture.get())) << "the screen changed after it";
    }
  });
  return before;
}

// The document and working state are as they were before the press.
inline void expect_unchanged_since(const BeforeCtrlPress& before) {
  ASSERT_TRUE(before.document.has_value()) << "the screen never polled before the press";
  EXPECT_TRUE(static_cast<const Document&>(project) == *before.document) << "the document changed";
  EXPECT_TRUE(working_seen() == *before.working) << "the working state changed";
}

// A key of a screen's table, with Shift or without.
struct CtrlCase {
  const char* name;
  int scancode;
  bool shift = false;
};

inline void PrintTo(const CtrlCase& c, std::ostream* os) { *os << c.name; }

}  // namespace harness
