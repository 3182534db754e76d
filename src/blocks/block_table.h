// The table of block structures: insertion, removal and the clipboard, with
// the renumbering of every reference to a block structure (layer cells, brush
// cells and anim frame entries) that keeps each pointing at the same record.
// Pure model changes: the block editor calls them and then redraws.
#pragma once

enum class BlockEditResult {
  kDone,
  kNoProject,   // no block table, or current_block outside the table
  kTableFull,   // the table already holds kMaxBlocks records
  kCellLimit,   // a cell or brush cell would have to name a block past kMaxCellBlock
  kFirstBlock,  // block structure 0 is never cut
};

// Opens a cleared record after current_block and makes it current. The block
// editor then opens the properties dialog on it.
BlockEditResult insert_new_block();
// Opens a record after current_block, fills it from the clipboard and makes
// it current. The clipboard is left as it is.
BlockEditResult paste_block();
// Copies current_block to the clipboard and removes it from the table; cells,
// brush cells and frames that showed it show block structure 0 afterwards.
BlockEditResult cut_block();
// Copies current_block to the clipboard.
BlockEditResult copy_block();

// Alert lines (line 1, line 2, line 3 or nullptr) for a refused insertion.
inline constexpr const char* kBlockTableFullAlert[3] = {
    "The block table is full:", "2048 block structures.", nullptr};
inline constexpr const char* kBlockCellLimitAlert[3] = {
    "Can't insert here: a map cell", "or brush would have to show", "a block past 1023."};

// The alert for a result, or nullptr when the result is told silently.
inline const char* const* block_edit_alert(BlockEditResult r) {
  switch (r) {
    case BlockEditResult::kTableFull:
      return kBlockTableFullAlert;
    case BlockEditResult::kCellLimit:
      return kBlockCellLimitAlert;
    default:
      return nullptr;
  }
}
