/*
 * Fills the global project with a blank map in two stages. The colour map is made and installed
 * first, and the palette derived from it; the other four buffers are gathered in locals and then
 * moved in together. Counts and selections are set last.
 */
#include "model/empty_project.h"

#include <cstring>
#include <new>

namespace {

template <typename Buffer>
Buffer zeroed(size_t count) {
  using Element = typename Buffer::element_type;
  // The trailing () zeroes the elements, and nothrow turns a shortage into a null buffer instead
  // of an exception.
  return Buffer(new (std::nothrow) Element[count]());
}

}  // namespace

ProjectMemory system_memory() { return {zeroed<ByteBuffer>, zeroed<CellBuffer>}; }

int create_empty_project(const ProjectMemory& memory) {
  ByteBuffer colour_map = memory.bytes(kColourMapSize);
  if (!colour_map) {
    project.error_code = kErrNoMemory;
    return -1;
  }
  // Entry 255 starts at byte 3 * 255 = 765, so bytes 765 to 767 become 255 and the rest stay 0.
  std::memset(colour_map.get() + 3 * 255, 255, 3);
  project.colour_map = std::move(colour_map);
  colour_map_to_palette(project.colour_map.get());

  // The rest is installed only once all of it exists, so that a failure
  // leaves no half-made project behind for the editor to open.
  ByteBuffer graphics = memory.bytes(kGraphicsStoreSize);
  // A null passes down this chain, so testing the layer alone covers all four buffers.
  ByteBuffer blocks = graphics ? memory.bytes(kBlockArraySize) : nullptr;
  ByteBuffer anim_area = blocks ? memory.bytes(kAnimAreaSize) : nullptr;
  CellBuffer layer = anim_area
                         ? memory.cells(static_cast<size_t>(project.map_width) * project.map_height)
                         : nullptr;
  if (!layer) {
    project.error_code = kErrNoMemory;
    return -1;
  }
  anim_area[kAnimTopSlot] = kAnimEndMarker;
  blocks_or_graphics_changed();
  project.graphics = std::move(graphics);
  project.blocks = std::move(blocks);
  project.anim_area = std::move(anim_area);
  project.layers[0] = std::move(layer);
  project.current_layer = 0;

  project.graphic_count = 1;
  project.block_count = 1;
  project.block_strip_first = 0;
  project.graphic_strip_first = 0;
  project.current_block = 0;
  project.current_anim = -1;
  return 0;
}
