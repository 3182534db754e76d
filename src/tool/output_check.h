// zorwick-tool never writes over what it reads: before anything is written,
// every output of a command is compared with every input it reads, and a
// command whose output is one of its inputs is refused whole.
#pragma once

#include <string>
#include <vector>

struct TiledDocument;

// Whether two names are the same file: the same path once made absolute
// and normal ("maps/../level.fmp" is "level.fmp"), or, when both exist, the
// same device and inode (a hard link, a symbolic link to the other).
bool same_file(const std::string& a, const std::string& b);

// False, having printed "OUT: is the same file as the input IN, nothing
// written" on stderr, when an output is the same file as an input. An
// output "-" is standard output, compared when it is a regular file (a
// shell's ">>" onto a map); an input "-" is standard input, never a file
// named so.
bool outputs_apart_from_inputs(const std::vector<std::string>& inputs,
                               const std::vector<std::string>& outputs);

// What from-tmx reads of a Tiled map: the map itself, the tileset files it
// names and every tileset picture.
std::vector<std::string> tiled_map_inputs(const std::string& map, const TiledDocument& doc);

// The check of from-tmx, once the Tiled map and its tilesets are read:
// neither OUT nor OUT's backup name (where the file OUT was is kept) may be
// a file the conversion reads.
bool from_tmx_outputs_apart(const std::string& in, const TiledDocument& doc,
                            const std::string& out);
