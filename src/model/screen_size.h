// The screen sizes the editor can be asked for. A map file stores the size
// it was last edited on; the editor opens that size again when it loads the
// file, so a stored size must be one it can lay itself out on and that the
// screen-mode selector could have offered.
#pragma once

// The smallest screen the editor can lay itself out on (the selector refuses
// anything smaller).
inline constexpr int kMinScreenWidth = 320;
inline constexpr int kMinScreenHeight = 200;

// The largest mode Allegro's selector lists for autodetection, which is the
// card every loaded map's mode is set on. Larger windows may be refused by
// the display (or end the program in the X library), smaller than the
// minimum cannot be laid out, and a size of 0 or less is refused by X.
inline constexpr int kMaxScreenWidth = 1600;
inline constexpr int kMaxScreenHeight = 1200;

// Where a stored size that cannot be used falls back to: the size the
// selector starts on, with the narrow panel.
inline constexpr int kDefaultScreenWidth = 320;
inline constexpr int kDefaultScreenHeight = 200;

// The panel heights the editor lays out: 16, or 32 on wide screens.
inline constexpr int kPanelHeights[] = {16, 32};

// The editor panel is 16 pixels high, or 32 on screens wider than 639.
constexpr int panel_height_for_width(int screen_width) {
  return screen_width >= 640 ? kPanelHeights[1] : kPanelHeights[0];
}

constexpr bool screen_size_is_usable(int width, int height) {
  return width >= kMinScreenWidth && width <= kMaxScreenWidth && height >= kMinScreenHeight &&
         height <= kMaxScreenHeight;
}

constexpr bool panel_height_is_usable(int panel_height) {
  for (int usable : kPanelHeights)
    if (panel_height == usable) return true;
  return false;
}
