// Reading texts back off the screen in screen tests.
#pragma once

namespace harness {

// True when `text` stands whole at (x, y) of `screen`, as Allegro's font
// draws it in fg on bg.
bool text_at(int x, int y, const char* text, int fg, int bg);

}  // namespace harness
