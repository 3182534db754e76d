/*
 * Copies each table object into a DIALOG, shifted by the centred frame's corner, with its proc
 * picked by kind. The project's screen size, Allegro's colour depth and its font must be set
 * beforehand, since positions, colours and text widths come from them.
 */
#include "ui/dialog_table.h"

#include <algorithm>
#include <cstring>

#include "model/project.h"

namespace {

// Indexed by DialogKind, so the order must match the enum; the assertion below checks only the
// count.
constexpr DIALOG_PROC kProcs[] = {d_box_proc, d_text_proc, d_button_proc, d_edit_proc,
                                  d_bitmap_proc};
static_assert(std::size(kProcs) == static_cast<size_t>(DialogKind::kBitmap) + 1);

// What a table's bad buffer index gets: empty, and d1 0 lets nothing in.
char unbound_text[1];

}  // namespace

void build_dialog(std::span<const DialogObject> table, const DialogFrame& frame,
                  std::span<const DialogBuffer> buffers, std::span<DIALOG> out) {
  if (out.empty()) return;
  // One slot is kept for the terminator: five objects into four slots copies three and ends at
  // out[3].
  const size_t count = std::min(table.size(), out.size() - 1);
  const int left = project.screen_width / 2 - frame.width / 2;
  const int top = project.screen_height / 2 - frame.height / 2;
  const int ink = makecol(0, 0, 0);
  const int paper = makecol(255, 255, 255);
  for (size_t i = 0; i < count; ++i) {
    const DialogObject& o = table[i];
    DIALOG& d = out[i];
    d = DIALOG{};
    d.proc = kProcs[static_cast<size_t>(o.kind)];
    d.x = o.x + left;
    d.y = o.y + top;
    d.w = o.w;
    d.h = o.h;
    d.fg = ink;
    d.bg = paper;
    d.key = o.key;
    d.flags = o.flags;
    d.dp = const_cast<char*>(o.text);  // Allegro's text and button procs only read it
    if (o.buffer != kNoBuffer) {
      const bool bound = o.buffer >= 0 && static_cast<size_t>(o.buffer) < buffers.size();
      char* text = bound ? buffers[o.buffer].text : unbound_text;
      const int max_chars = bound ? std::max(buffers[o.buffer].max_chars, 0) : 0;
      // Must precede strlen, which then stops within max_chars.
      text[max_chars] = '\0';
      d.dp = text;
      if (o.kind == DialogKind::kEdit) {
        d.d1 = max_chars;
        d.d2 = static_cast<int>(std::strlen(text));
      }
    }
    // Comes after binding, so a buffer's text is what gets measured.
    if (frame.fit_texts && o.kind == DialogKind::kText && d.dp)
      d.w = std::max(d.w, text_length(font, static_cast<const char*>(d.dp)));
  }
  out[count] = DIALOG{};
}
