// Where the map view goes when it zooms: every step keeps the map cell under
// an anchor (the pointer, or the view's centre) under it, as far as the
// map's edges allow; and zooming back in retraces the steps out, so that
// out and back in gives the very view left, even where an edge kept a step
// out from keeping the cell in place.
//
// Nothing here draws or reads input.
#pragma once

#include <vector>

#include "draw/view_geometry.h"

class ZoomTrail {
 public:
  // The view position after the view `from` (at zoom level from_level)
  // changes to the cells of `to` (at to_level, the same screen), anchored at
  // screen position (x, y), on a map of map_width x map_height cells. A
  // step in that undoes the last step out, from the view that step gave and
  // with the anchor on the cell it left there, gives back the view the step
  // out started from; any other step in forgets the steps out.
  ViewPosition step(const ViewGeometry& from, int from_level, const ViewGeometry& to,
                    int to_level, int x, int y, int map_width, int map_height);

  // Forgets the steps out (another map, another screen).
  void clear() { outs_.clear(); }

 private:
  struct Out {
    int level;  // the level the step went to
    ViewPosition before, after;
    int cell_x, cell_y;  // the map cell under the anchor afterwards
  };
  std::vector<Out> outs_;
};
