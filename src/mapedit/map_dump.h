// Pictures of the map written to "scrndump.tga" in the current directory,
// overwriting any earlier one.
#pragma once

// The name every dump is written under.
inline constexpr const char* kDumpFileName = "scrndump.tga";

// The map area of the screen as it stands (the panel left out), with the
// current palette. A file that cannot be written is not reported.
void dump_screen();

// The whole current layer as one picture (render_layer_image), with the
// current palette; "Map too huge" when the picture cannot be made. It writes
// "This may take a long time..." over the screen first: the caller redraws
// its screen afterwards.
void dump_map();
