// Pictures of the map written to "scrndump.tga" in the current directory,
// overwriting any earlier one.
#pragma once

// The name every dump is written under.
inline constexpr const char* kDumpFileName = "scrndump.tga";

// The map area of the screen as it stands (the panel left out), with the
// current palette. A file that cannot be written is not reported.
void dump_screen();

// What the map dump says when its file could not be written (none is left).
inline constexpr const char* kDumpNotWritten = "Can't write scrndump.tga";

// The whole current layer as one picture in the current colour depth and
// palette, written a band at a time (save_layer_tga): the file is what
// save_tga makes of render_layer_image's bitmap. "Map too huge" when a side
// of the picture is over what a TGA can describe (or there is no layer or
// no memory for a band), kDumpNotWritten when the file could not be
// written. It writes "This may take a long time..." over the screen first:
// the caller redraws its screen afterwards.
void dump_map();
