/*
 * Compares the paths a command would write with those it reads, and reports the first clash on
 * stderr. Named files are matched by normalised path and then by device and inode, standard output
 * through its open descriptor. The from-tmx check takes its inputs from an already loaded document
 * and hands them to the general pairwise check.
 */
#include "tool/output_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "model/map_file.h"
#include "tool/tiled_document.h"
#include "tool/tool_map.h"

namespace {

// Works on the text without needing the file to exist; if absolute() fails, the path as given is
// normalised instead.
std::string normal_path(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Standard output, when it is a regular file, is the same file as `input`.
bool standard_output_is(const std::string& input) {
  struct stat out {
  }, in{};
  return fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && stat(input.c_str(), &in) == 0 &&
         same_identity(out, in);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  // Compared first because only this test can match an output that does not exist yet: stat fails
  // on such a name, and the two then count as different.
  if (normal_path(a) == normal_path(b)) return true;
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && same_identity(sa, sb);
}

bool outputs_apart_from_inputs(const std::vector<std::string>& inputs,
                               const std::vector<std::string>& outputs) {
  for (const std::string& out : outputs) {
    for (const std::string& in : inputs) {
      if (names_standard_output(in)) continue;
      const bool standard = names_standard_output(out);
      if (standard ? !standard_output_is(in) : !same_file(out, in)) continue;
      std::fprintf(stderr, "%s: is the same file as the input %s, nothing written\n",
                   standard ? "standard output" : out.c_str(), in.c_str());
      return false;
    }
  }
  return true;
}

std::vector<std::string> tiled_map_inputs(const std::string& map, const TiledDocument& doc) {
  std::vector<std::string> inputs{map};
  for (const TiledTilesetInfo& set : doc.tilesets) {
    if (!set.source.empty()) inputs.push_back(set.source);
    if (!set.image.empty()) inputs.push_back(set.image);
    // Pictures of single tiles are added besides the set's own; a name listed twice merely repeats
    // a comparison.
    for (const auto& [id, tile] : set.tiles)
      if (!tile.image.empty()) inputs.push_back(tile.image);
  }
  return inputs;
}

bool from_tmx_outputs_apart(const std::string& in, const TiledDocument& doc,
                            const std::string& out) {
  return outputs_apart_from_inputs(tiled_map_inputs(in, doc), {out, backup_file_name(out.c_str())});
}
