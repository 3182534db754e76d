// The anim list operations: new, cut, copy and paste. Each works on
// current_anim and changes the model only; the anim editor calls it, then
// redraws, and turns a refusal into an alert with anim_edit_alert_text.
//
// Inserting or removing an anim moves records and frame lists inside the
// 64 KB anim area, corrects the frame positions every record holds, and
// renumbers every anim cell of every layer and brush, so that every cell keeps
// naming the anim it named and every anim keeps its frames.
#pragma once

#include "model/project.h"

// What an anim list or frame operation did.
enum class AnimEditResult {
  kDone,            // the model changed
  kNothingToDo,     // precondition not met; nothing changed, nothing to tell
  kAreaFull,        // too few free bytes below the lowest frame list
  kTooManyAnims,    // the list already holds the 2,048 anims cells can name
  kCellOutOfRange,  // a cell would be renumbered below -32,768
  kTooLongToCopy,   // the frame list does not fit the clipboard
  kNoMemory,        // the clipboard could not be allocated; nothing changed
};

// Alert texts for the refusals.
inline constexpr const char* kAnimAreaFullText = "Not enough room in the anim area";
inline constexpr const char* kTooManyAnimsText = "No more anims: 2048 is the limit";
inline constexpr const char* kCellOutOfRangeText = "A cell would name anim 2048";
inline constexpr const char* kTooLongToCopyText = "Too many frames to copy (509 max)";

// The alert text for a result, or nullptr when the screen shows no alert.
const char* anim_edit_alert_text(AnimEditResult result);

// Free bytes a new anim takes: its record slot and its reference entry. A
// paste takes the slot and the whole copied list, a frame insertion 4.
inline constexpr int kNewAnimBytes = kAnimRecordSize + 4;

// Number of records before the end marker. A count of 4096 means the area
// holds no marker at all (damaged), and every operation then refuses.
int count_anims();
// Bytes below the lowest frame list (below the end marker when there are no
// lists): the room the operations that grow the area can use.
int anim_area_free_bytes();
// True when the frame list of record `a`, in an area of `n` anims, lies
// wholly below the end marker and inside the area, in whole entries.
bool anim_list_in_area(const AnimRecord& a, int n);

// Inserts a new anim after the current one (anim 0 in an empty list): NONE,
// delay 3, no frames, reference block 0. It becomes current.
AnimEditResult new_anim();
// Copies the current anim to anim_clipboard (type, delay, counter, user byte,
// reference entry and frames).
AnimEditResult copy_anim();
// Copies the current anim to the clipboard and removes it; its cells become 0.
AnimEditResult cut_anim();
// Inserts the clipboard's anim before the current one; the anim that was
// current stays current.
AnimEditResult paste_anim();
