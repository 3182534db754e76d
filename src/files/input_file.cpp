/*
 * Opens a path without waiting, checks what the descriptor refers to, and wraps it in a stream
 * only when it is a regular file. The whole-file reader builds on that opener and gathers chunks
 * up to a limit. Failures leave their reason in the caller's string, which must not be null.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace files {
namespace {

const char* kind_refused(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

}  // namespace

std::string system_reason(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

FilePtr open_regular_file(const std::string& path, std::string* error) {
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = system_reason(errno);
    return nullptr;
  }
  struct stat st {};
  // Asking the descriptor, not the path, ties the answer to the file that will be read.
  if (::fstat(fd, &st) != 0) {
    *error = system_reason(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = kind_refused(st.st_mode);
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FilePtr file(::fdopen(fd, "rb"));
  // Without a stream nothing else owns the descriptor, so it is closed here.
  if (!file) {
    *error = system_reason(errno);
    ::close(fd);
  }
  return file;
}

bool read_regular_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* bytes,
                       std::string* error) {
  FilePtr file = open_regular_file(path, error);
  if (!file) return false;
  bytes->clear();
  uint8_t chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    // The size never exceeds the limit, so the subtraction cannot wrap: with 100000 allowed and
    // 65536 held, 34464 more pass and 34465 are refused.
    if (got > max_bytes - bytes->size()) {
      *error = "is larger than " + std::to_string(max_bytes) + " bytes";
      bytes->clear();
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) {
    *error = system_reason(errno ? errno : EIO);
    bytes->clear();
    return false;
  }
  return true;
}

}  // namespace files
