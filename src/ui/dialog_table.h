// Dialogs written as constexpr tables of objects, and the one builder that
// turns such a table into the Allegro DIALOG array the GUI runs: placed at a
// frame centred on the screen, black on white, with edit buffers bound.
#pragma once

#include <allegro.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Which Allegro proc draws and runs an object.
enum class DialogKind : uint8_t { kBox, kText, kButton, kEdit, kBitmap };

constexpr int kNoBuffer = -1;

// One object as a dialog's table lists it, on the dialog's own frame.
struct DialogObject {
  DialogKind kind;
  int x, y, w, h;
  int key;           // the shortcut, 0 for none
  int flags;         // D_EXIT, D_SELECTED, ...
  const char* text;  // what a text or a button shows; nullptr for none
  // Objects that show or edit a text of the dialog's own: its index among the
  // buffers handed to the builder. Takes the place of `text`.
  int buffer = kNoBuffer;
};

// A text a dialog shows or edits in place: at most max_chars characters in a
// buffer of max_chars + 1.
struct DialogBuffer {
  char* text;
  int max_chars;
};

// The frame a table is laid out on; the builder centres it on the screen.
struct DialogFrame {
  int width, height;
  // Widens each text object to its whole text. The GUI hides the pointer only
  // over an object's own area, so a text drawn past it is drawn under the
  // pointer, which then restores the pixels it covered over the text.
  bool fit_texts = false;
};

// Fills out[0 .. table.size()) from the table and puts the terminating empty
// object after them; writes nothing past `out`, which should hold
// table.size() + 1 objects (a shorter one is filled and terminated as far as
// it goes). Each bound buffer is cut to its max_chars first, so that no
// object reads past it; an edit object gets that limit as d1 and its cursor at
// the end. A buffer index the buffers do not hold binds an empty text that
// accepts nothing.
void build_dialog(std::span<const DialogObject> table, const DialogFrame& frame,
                  std::span<const DialogBuffer> buffers, std::span<DIALOG> out);

template <std::size_t N>
using DialogArray = std::array<DIALOG, N + 1>;

template <std::size_t N>
DialogArray<N> build_dialog(const DialogObject (&table)[N], const DialogFrame& frame,
                            std::span<const DialogBuffer> buffers = {}) {
  DialogArray<N> dialog{};
  build_dialog(table, frame, buffers, dialog);
  return dialog;
}
