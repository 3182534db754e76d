// The screen sizes the editor can be asked for. A map file stores the size
// it was last edited on; the editor opens that size again when it loads the
// file, so a stored size must be one it can lay itself out on. Whether the
// size also fits the desktop is decided where the mode is set: a size too
// large for the desktop there opens on the largest size that fits.
#pragma once

// The smallest screen the editor can lay itself out on (the selector refuses
// anything smaller, and a size of 0 or less is refused by X).
inline constexpr int kMinScreenWidth = 320;
inline constexpr int kMinScreenHeight = 200;

// The largest of the common desktops the mode selector knows. A stored size
// beyond it is kept, but few desktops hold it: elsewhere the editor opens it
// on the desktop's own size.
inline constexpr int kLargestCommonDesktopWidth = 3840;
inline constexpr int kLargestCommonDesktopHeight = 2160;

// Where a stored size that cannot be laid out falls back to: the size the
// selector starts on, with the narrow panel.
inline constexpr int kDefaultScreenWidth = 320;
inline constexpr int kDefaultScreenHeight = 200;

// The panel heights the editor lays out: 16, or 32 on wide screens.
inline constexpr int kPanelHeights[] = {16, 32};

// The editor panel is 16 pixels high, or 32 on screens wider than 639.
constexpr int panel_height_for_width(int screen_width) {
  return screen_width >= 640 ? kPanelHeights[1] : kPanelHeights[0];
}

// A size the editor can lay itself out on (the desktop aside).
constexpr bool screen_size_is_usable(int width, int height) {
  return width >= kMinScreenWidth && height >= kMinScreenHeight;
}

constexpr bool larger_than_common_desktops(int width, int height) {
  return width > kLargestCommonDesktopWidth || height > kLargestCommonDesktopHeight;
}

constexpr bool panel_height_is_usable(int panel_height) {
  for (int usable : kPanelHeights)
    if (panel_height == usable) return true;
  return false;
}
