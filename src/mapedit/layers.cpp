/*
 * Wraps the layer operations in the user's questions and alerts: a step calls back into
 * offer_layer for a missing neighbour, and its result then decides whether an alert follows.
 */
#include "mapedit/layers.h"

#include "mapedit/layer_ops.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

bool ok_or_cancel(const char* line1, const char* line2) {
  return platform::alert(line1, line2, nullptr, "&OK", "&Cancel", 'o', 'c') == 1;
}

void tell(const char* message) {
  platform::alert(message, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

// "Make layer #n?" for the layer number n (1..7).
bool offer_layer(int n) {
  char question[] = "Make layer #??";
  // Index 12 is the first '?', so layer 3 asks "Make layer #3?"; one digit is enough because n
  // stays below 8.
  question[12] = static_cast<char>('0' + n);
  return ok_or_cancel("This layer doesn't exist,", question);
}

void report(LayerMove move) {
  // Declining, or stepping past either end, stays silent.
  if (move == LayerMove::kNoMemory) tell("Not enough memory!");
}

}  // namespace

void layer_down(GridAllocator alloc) { report(move_layer_down(offer_layer, alloc)); }

void layer_up(GridAllocator alloc) { report(move_layer_up(offer_layer, alloc)); }

void layer_down() { layer_down(allocate_grid); }

void layer_up() { layer_up(allocate_grid); }

void delete_layer() {
  if (project.current_layer <= 0) {
    tell("Can't delete Layer 0!");
    return;
  }
  if (!ok_or_cancel("Sure you want to delete", "this layer?")) return;
  delete_current_layer();
}
