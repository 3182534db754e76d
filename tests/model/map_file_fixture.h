// Helpers for the map file tests: a scratch directory, whole-file reads and
// writes, and a map file taken apart into its chunks so that a test can
// change one field and put the file back together.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"

namespace map_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void set_map_file_name(const std::string& path) {
  ASSERT_LT(path.size(), sizeof project.map_file_name);
  std::strcpy(project.map_file_name, path.c_str());
}

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorwick-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void put16(Bytes& b, size_t at, int v) {
  const int16_t x = static_cast<int16_t>(v);
  std::memcpy(&b[at], &x, 2);
}
inline void put32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
inline int16_t get16(const Bytes& b, size_t at) {
  int16_t v;
  std::memcpy(&v, &b[at], 2);
  return v;
}
inline int32_t get32(const Bytes& b, size_t at) {
  int32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
inline uint32_t get_be32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct Chunk {
  std::string id;
  Bytes data;
  int64_t declared_size = -1;  // when not -1, the size written instead of data.size()
};

// A map file as its list of chunks; pack() writes it back with a correct
// FORM size.
struct MapFile {
  std::vector<Chunk> chunks;

  static MapFile parse(const Bytes& file) {
    MapFile m;
    EXPECT_GE(file.size(), 12u);
    for (size_t at = 12; at + 8 <= file.size();) {
      Chunk c;
      c.id.assign(reinterpret_cast<const char*>(&file[at]), 4);
      const size_t size = std::min<size_t>(get_be32(file, at + 4), file.size() - at - 8);
      c.data.assign(file.begin() + static_cast<long>(at + 8),
                    file.begin() + static_cast<long>(at + 8 + size));
      m.chunks.push_back(std::move(c));
      at += 8 + size;
    }
    return m;
  }

  Chunk* find(const std::string& id) {
    for (Chunk& c : chunks)
      if (c.id == id) return &c;
    return nullptr;
  }
  Bytes& data(const std::string& id) {
    Chunk* c = find(id);
    EXPECT_NE(c, nullptr) << id;
    static Bytes none;
    return c ? c->data : none;
  }
  void remove(const std::string& id) {
    std::erase_if(chunks, [&](const Chunk& c) { return c.id == id; });
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const Chunk& c : chunks) out.push_back(c.id);
    return out;
  }

  Bytes pack() const {
    Bytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'F', 'M', 'A', 'P'};
    for (const Chunk& c : chunks) {
      out.insert(out.end(), c.id.begin(), c.id.end());
      const uint32_t size =
          static_cast<uint32_t>(c.declared_size >= 0 ? c.declared_size : int64_t(c.data.size()));
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
      out.insert(out.end(), c.data.begin(), c.data.end());
    }
    const uint32_t form = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(form >> (24 - 8 * i));
    return out;
  }
};

// MPHD's 24 bytes.
inline Bytes map_header(int map_w, int map_h, int block_w, int block_h, int depth, int blocks,
                        int graphics) {
  Bytes b(24, 0);
  b[1] = 5;
  b[2] = 1;
  const int fields[] = {map_w, map_h, 0, 0, block_w, block_h, depth, 32, blocks, graphics};
  for (int i = 0; i < 10; ++i) put16(b, 4 + 2 * i, fields[i]);
  return b;
}

// EDHD's 32 bytes without brushes.
inline Bytes editor_header(int screen_w, int screen_h, int panel) {
  Bytes b(32, 0);
  put32(b, 4, 0xFFFF);
  put16(b, 12, screen_w);
  put16(b, 14, screen_h);
  put16(b, 26, panel);
  return b;
}

// A small project that uses every part of the model: 20 x 10 cells of 8 x 8
// blocks at depth 16, four graphics, five block structures, three anims
// (one without frames), layers 0 and 2, brushes in slots 2 and 5 and author
// text.
inline void make_sample_project() {
  map_builder::start_project(20, 10, 8, 8, 16);
  project.screen_width = 320;
  project.screen_height = 240;
  project.panel_height = 16;
  project.view_x = 3;
  project.view_y = 1;
  project.block_strip_first = 1;
  project.graphic_strip_first = 2;
  project.current_block = 2;
  project.preview_speed = 4;
  int32_t g[4] = {0};
  for (int i = 1; i < 4; ++i) {
    uint8_t* px = map_builder::add_graphic(&g[i]);
    for (int k = 0; k < graphic_size(); ++k) px[k] = static_cast<uint8_t>(i * 40 + k);
  }
  map_builder::add_block({g[1], 0, 0, 0, 0x11223344, 0x55667788, 0x99AA, 0xBBCC, 1, 2, 3, 0x0F});
  map_builder::add_block({g[2], g[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81});
  map_builder::add_block({g[3], g[1], g[2], g[3], 7, 0, 0, 0, 0, 0, 0, 0});
  map_builder::add_block({0, g[2], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::set_anims(
      {{kAnimLoopF, 2, 1, {1, 2, 3}}, {kAnimPpRev, 0, 4, {4, 2}}, {kAnimNone, 3, 3, {}}});
  for (int i = 0; i < 200; ++i)
    project.layers[0][i] = static_cast<int16_t>(i % 7 < 5 ? (i % 5) * 32 : -16 * (i % 3 + 1));
  int16_t* layer2 = map_builder::add_layer(2);
  layer2[5] = 4 * 32;
  layer2[199] = -48;
  map_builder::set_brush(2, 2, 1, {32, -16});
  map_builder::set_brush(5, 1, 3, {0, 64, 128});
  std::strcpy(project.author_name, "Ada");
  std::strcpy(project.project_info_1, "A sample");
  std::strcpy(project.project_info_3, "third line");
}

// Writes the project with save_map into `path` and returns the bytes.
inline Bytes save_to(const std::string& path) {
  set_map_file_name(path);
  EXPECT_EQ(save_map(), SaveResult::kSaved);
  EXPECT_EQ(project.error_code, 0);
  return read_file(path);
}

// Writes `file` to `path` and loads it.
inline int load_bytes(const std::string& path, const Bytes& file) {
  write_file(path, file);
  set_map_file_name(path);
  return load_map();
}

}  // namespace map_test
