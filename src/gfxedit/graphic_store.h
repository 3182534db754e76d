// The graphics store as a list of graphics: appending a copy, deleting one
// with the renumbering of every block structure's graphic offsets, and the
// in-use test the graphics manager asks before a delete. Pure model changes:
// the graphics manager asks, calls these and redraws.
#pragma once

enum class GraphicEditResult {
  kDone,
  kNoProject,   // no store or block size set
  kBadGraphic,  // not a graphic of the store (or graphic 0 for a delete)
  kStoreFull,   // one more graphic would not fit
};

// How many graphics the store can hold at the current graphic size: what
// fits in its 4 MB, and never more than a 16-bit graphic_count can count.
int graphic_store_capacity();

// True when one of the first block_count block structures shows graphic n as
// its background or one of its foregrounds.
bool graphic_in_use(int n);

// Appends a byte-for-byte copy of graphic `source` (graphic 0 allowed) at the
// end of the store. No block structure refers to the copy.
GraphicEditResult add_graphic_copy(int source);

// Removes graphic n (1 .. graphic_count - 1): later graphics move down one
// slot and every block structure's offsets follow them; offsets that showed
// graphic n become 0 (background graphic 0, or no foreground).
GraphicEditResult delete_graphic(int n);

// Alert lines for "New" on a full store.
inline constexpr const char* kGraphicStoreFullAlert[3] = {
    "No room for another graphic:", "the graphics store is full.", nullptr};
