// zorwick-tool render: whole layers as one picture, drawn as the map dump
// draws a layer, written in bands of cell rows (draw/layer_bands.h, the
// bands the map dump is written in) so that memory stays bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw/layer_bands.h"
#include "tool/picture_file.h"

// Pixel bytes a band may take; a band is never less than one cell row.
inline constexpr int64_t kRenderBandBytes = kLayerBandBytes;

struct RenderChoice {
  // Bottom to top. The first is drawn as the map dump draws it; each one
  // after it is drawn over the ones before, its transparent pixels (those
  // masked drawing leaves out) showing them.
  std::vector<int> layers{0};
  int scale = 1;  // every pixel becomes scale x scale pixels
  // Cells of block 0 draw nothing, in every layer; then every layer, the
  // first too, lets its transparent pixels through, and the picture has an
  // alpha channel, transparent wherever no layer shows anything.
  bool block0_empty = false;
  PictureFormat format = PictureFormat::kNone;  // by OUT's name when none
};

// The most pixels a picture drawn at --scale 2 or more may have, so that a
// scale that a large map cannot take is refused at once rather than written
// for hours.
inline constexpr int64_t kMaxScaledPixels = int64_t{1} << 31;

// Why a picture of width x height pixels (at `scale`) cannot be rendered in
// `format`: too large to index, wider or taller than the format can state,
// or, scaled, more than kMaxScaledPixels in all. Empty when it can.
std::string picture_size_problem(int64_t width, int64_t height, int scale, PictureFormat format);

// OUT "-" is standard output (PNG unless the choice says TGA).
int run_render(const std::string& path, const std::string& out, const RenderChoice& choice);
