#include "files/replace_file.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace files {
namespace {

// Temporary names start with "." and the first bytes of the target's own
// name, so that one left by a crash is recognisable and sorts beside it.
constexpr size_t kTempStemBytes = 48;
constexpr int kNameTries = 100;

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits, different on every call.
std::string random_suffix() {
  static uint64_t counter = 0;
  const uint64_t now =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t v = (now ^ (uint64_t(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull));
  v ^= v >> 29;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 32;
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i, v /= 36) s += kDigits[v % 36];
  return s;
}

std::string candidate_beside(const std::string& path, const char* tag) {
  return folder_of(path) + "." + base_of(path).substr(0, kTempStemBytes) + "." + random_suffix() +
         tag;
}

}  // namespace

std::string unused_name_beside(const std::string& beside, const char* tag) {
  for (int i = 0; i < kNameTries; ++i) {
    std::string name = candidate_beside(beside, tag);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return {};
}

namespace {

// Smaller files are freed at once: it costs less than a thread.
constexpr off_t kLargeFileBytes = 16 << 20;

std::mutex removals_mutex;
std::condition_variable removals_done;
int removals_pending = 0;

void close_and_count(int fd) {
  ::close(fd);
  const std::lock_guard<std::mutex> lock(removals_mutex);
  --removals_pending;
  removals_done.notify_all();
}

}  // namespace

void remove_file_in_background(const std::string& path) {
  // While a descriptor is open the unlink only removes the name; the last
  // close frees the storage, and that close runs on a thread of its own.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  const bool large = fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= kLargeFileBytes;
  if (::unlink(path.c_str()) != 0 || !large) {
    if (fd >= 0) ::close(fd);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(removals_mutex);
    ++removals_pending;
  }
  try {
    std::thread(close_and_count, fd).detach();
  } catch (const std::system_error&) {
    close_and_count(fd);
  }
}

void wait_for_background_removals() {
  std::unique_lock<std::mutex> lock(removals_mutex);
  removals_done.wait(lock, [] { return removals_pending == 0; });
}

namespace {

// A PACKFILE that writes to a stdio stream it does not own.
int stream_close(void*) { return 0; }
int stream_getc(void*) { return EOF; }
int stream_ungetc(int, void*) { return EOF; }
long stream_read(void*, long, void*) { return 0; }
int stream_putc(int c, void* f) { return std::fputc(c, static_cast<std::FILE*>(f)); }
long stream_write(const void* p, long n, void* f) {
  return n <= 0 ? 0
                : static_cast<long>(
                      std::fwrite(p, 1, static_cast<size_t>(n), static_cast<std::FILE*>(f)));
}
int stream_seek(void* f, int offset) {
  return std::fseek(static_cast<std::FILE*>(f), offset, SEEK_CUR);
}
int stream_eof(void* f) { return std::feof(static_cast<std::FILE*>(f)); }
int stream_error(void* f) { return std::ferror(static_cast<std::FILE*>(f)); }

const PACKFILE_VTABLE kStreamVtable = {stream_close, stream_getc, stream_ungetc,
                                       stream_read,  stream_putc, stream_write,
                                       stream_seek,  stream_eof,  stream_error};

}  // namespace

bool save_tga_file(const std::string& path, BITMAP* bitmap, const RGB* palette) {
  if (!bitmap) return false;
  ReplaceFile out(path);
  if (!out.open()) return false;
  PACKFILE* packed = pack_fopen_vtable(&kStreamVtable, out.stream());
  if (!packed) return false;
  const int saved = save_tga_pf(packed, bitmap, palette);
  pack_fclose(packed);
  return saved == 0 && out.commit();
}

ReplaceFile::ReplaceFile(std::string target, ReadOnlyTarget read_only)
    : target_(std::move(target)), read_only_(read_only) {}

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::fail_with(int err) {
  error_ = err ? err : EIO;
  failed_ = true;
  discard();
  return false;
}

bool ReplaceFile::open() { return create(true); }

bool ReplaceFile::reserve() { return create(false); }

bool ReplaceFile::create(bool keep_open) {
  if (created_ || file_ || target_.empty()) return fail_with(ENOENT);
  struct stat st;
  mode_t mode = 0666;  // narrowed by the umask, as fopen's files are
  bool replaces = false;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail_with(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe: written where it is.
      in_place_ = true;
      temp_ = target_;
      if (!keep_open) return true;
      file_ = std::fopen(target_.c_str(), "wb");
      return file_ ? true : fail_with(errno);
    }
    if (read_only_ == ReadOnlyTarget::kRefuse && access(target_.c_str(), W_OK) != 0)
      return fail_with(errno);
    mode = st.st_mode & 0777;
    replaces = true;
  }
  if (base_of(target_).empty()) return fail_with(ENOENT);
  int fd = -1;
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp_ = candidate_beside(target_, "~");
    // Open for reading too, so that a writer may map the file (TGA rows).
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    return fail_with(err);
  }
  created_ = true;
  // The file replaced keeps its permissions, as if it had been rewritten.
  if (replaces) (void)fchmod(fd, mode);
  if (!keep_open) {
    if (::close(fd) != 0) return fail_with(errno);
    return true;
  }
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    const int err = errno;
    ::close(fd);
    return fail_with(err);
  }
  return true;
}

bool ReplaceFile::write(const void* data, size_t n) {
  if (failed_ || !file_) return failed_ = true, false;
  if (n != 0 && std::fwrite(data, 1, n, file_) != n) {
    error_ = errno ? errno : EIO;
    failed_ = true;
    return false;
  }
  return true;
}

bool ReplaceFile::finish() {
  if (finished_) return !failed_;
  if (!created_ && !in_place_) return fail_with(error_ ? error_ : ENOENT);
  if (file_) {
    errno = 0;
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    int err = errno;
    if (std::fclose(file_) != 0 && ok) {
      ok = false;
      err = errno;
    }
    file_ = nullptr;
    if (!ok) return fail_with(error_ ? error_ : err);
  } else if (failed_) {
    return fail_with(error_);
  }
  finished_ = true;
  return true;
}

bool ReplaceFile::place() {
  if (!finish()) return false;
  if (in_place_) return true;
  if (!created_) return fail_with(ENOENT);
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail_with(errno);
  created_ = false;
  return true;
}

bool ReplaceFile::commit() { return finish() && place(); }

void ReplaceFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (created_) {
    ::unlink(temp_.c_str());
    created_ = false;
  }
}

}  // namespace files
