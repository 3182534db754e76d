/*
 * Collects borrowed pointers to lower layers' cells at construction; later layer switches go
 * unseen.
 */
#include "draw/layers_below.h"

LayersBelow::LayersBelow() {
  if (!project.show_layers_below || !project.current_cells()) return;
  for (int k = project.current_layer - 1; k >= 0; --k)
    if (const int16_t* cells = project.layers[k].get()) layers_[count_++] = cells;
}
