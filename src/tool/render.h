// zorwick-tool render: one whole layer as a picture, drawn as the map dump
// draws it, written in bands of cell rows so that memory stays bounded.
#pragma once

#include <cstdint>
#include <string>

// Pixel bytes a band may take; a band is never less than one cell row.
inline constexpr int64_t kRenderBandBytes = 16 << 20;

// Cell rows per band for a picture map_width x block_width pixels wide.
int render_band_rows(int map_width, int block_width, int block_height, int map_height);

int run_render(const std::string& path, const std::string& out, int layer);
