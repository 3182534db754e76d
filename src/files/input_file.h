// Opening files that come from outside (maps, Tiled documents, pictures) so
// that none can hang or flood the reader: only regular files are read (a
// folder, a pipe or a device is refused by name, and opening never waits on
// a pipe), and a read stops at the most bytes the format can need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_ptr.h"

namespace files {

// The system's reason for errno `err`, in lower case ("permission denied",
// "no such file or directory").
std::string system_reason(int err);

// Opens `path` for reading when it names a regular file. On failure returns
// null and sets `error` to why: the system's reason, or "is a folder", "is a
// pipe", "is a device", "is not a regular file".
FilePtr open_regular_file(const std::string& path, std::string* error);

// Reads the whole regular file at `path` into `bytes`. A file longer than
// `max_bytes` is refused ("is larger than N bytes") without reading it all.
bool read_regular_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* bytes,
                       std::string* error);

}  // namespace files
