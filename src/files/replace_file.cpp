#include "files/replace_file.h"

#include <allegro.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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

constexpr int kSuffixChars = 6;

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
  for (int i = 0; i < kSuffixChars; ++i, v /= 36) s += kDigits[v % 36];
  return s;
}

// What every name made beside `path` starts with, folder left out.
std::string stem_beside(const std::string& path) {
  return "." + base_of(path).substr(0, kTempStemBytes) + ".";
}

std::string candidate_beside(const std::string& path, const char* tag) {
  return folder_of(path) + stem_beside(path) + random_suffix() + tag;
}

bool is_suffix_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// `name` (a name in the folder, no path) is stem + suffix + tag.
bool made_beside(const char* name, const std::string& stem, const char* tag) {
  const size_t tag_length = std::strlen(tag);
  const size_t length = std::strlen(name);
  if (length != stem.size() + kSuffixChars + tag_length) return false;
  if (std::memcmp(name, stem.data(), stem.size()) != 0) return false;
  if (std::memcmp(name + stem.size() + kSuffixChars, tag, tag_length) != 0) return false;
  for (int i = 0; i < kSuffixChars; ++i)
    if (!is_suffix_char(name[stem.size() + i])) return false;
  return true;
}

// The folder of `path` as open() takes it.
std::string folder_to_open(const std::string& path) {
  const std::string folder = folder_of(path);
  return folder.empty() ? std::string(".") : folder;
}

// Makes the renames and links done in the folder of `path` reach the disk.
// A file system that cannot flush a folder (some refuse with EINVAL) leaves
// it to the system; the names are in place either way.
void flush_folder_of(const std::string& path) {
  const int fd = ::open(folder_to_open(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

bool disk_flushes = true;

}  // namespace

void set_disk_flushes(bool on) { disk_flushes = on; }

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

// Closes `fd`, whose name is gone: on a thread of its own when the file is
// large, since the last close is what frees the storage.
void close_in_background(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < kLargeFileBytes) {
    ::close(fd);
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
  } catch (const std::bad_alloc&) {
    close_and_count(fd);
  }
}

}  // namespace

void remove_file_in_background(const std::string& path) {
  // While a descriptor is open the unlink only removes the name; the last
  // close frees the storage.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (::unlink(path.c_str()) != 0) {
    if (fd >= 0) ::close(fd);
    return;
  }
  if (fd >= 0) close_in_background(fd);
}

void remove_stale_beside(const std::string& beside, const char* tag) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(folder_to_open(beside).c_str()),
                                                   closedir);
  if (!folder) return;
  const std::string stem = stem_beside(beside);
  const int at = dirfd(folder.get());
  while (const dirent* entry = readdir(folder.get())) {
    if (!made_beside(entry->d_name, stem, tag)) continue;
    const int fd =
        openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // A writer holds its temporary locked until the end; a lock that can be
    // taken is one whose writer is gone. The name must still be that file.
    const bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    if (stale && unlinkat(at, entry->d_name, 0) == 0) {
      close_in_background(fd);
    } else {
      ::close(fd);
    }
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

ReplaceFile::ReplaceFile(std::string target, ReadOnlyTarget read_only, Flush flush)
    : target_(std::move(target)), read_only_(read_only), flush_(flush) {}

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::fail_with(int err) {
  error_ = err ? err : EIO;
  failed_ = true;
  discard();
  return false;
}

bool ReplaceFile::flushes() const { return flush_ == Flush::kToDisk && disk_flushes; }

void ReplaceFile::release_lock() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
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
  remove_stale_beside(target_, "~");
  if (!make_temporary(mode)) return false;
  // The file replaced keeps its permissions, as if it had been rewritten.
  if (replaces) (void)fchmod(lock_fd_, mode);
  if (!keep_open) return true;
  // A stream of its own over the same open file, which stays locked through
  // lock_fd_ when the stream is closed.
  const int fd = fcntl(lock_fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return fail_with(errno);
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    const int err = errno;
    ::close(fd);
    return fail_with(err);
  }
  return true;
}

// The temporary, locked before anyone can see it: made without a name and
// linked to one once locked, where the system can (O_TMPFILE); elsewhere
// created under its name and locked at once. Opened for reading too, so that
// a writer may map the file (TGA rows).
bool ReplaceFile::make_temporary(mode_t mode) {
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder_to_open(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail_with(errno);
  if (fd >= 0) {
    (void)flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int i = 0; i < kNameTries; ++i) {
      temp_ = candidate_beside(target_, "~");
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        lock_fd_ = fd;
        created_ = true;
        return true;
      }
      if (errno != EEXIST) break;
    }
    // No /proc to link through: the named way below.
    const int err = errno;
    ::close(fd);
    temp_.clear();
    if (err != ENOENT) return fail_with(err);
  }
#endif
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp_ = candidate_beside(target_, "~");
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    return fail_with(err);
  }
  (void)flock(fd, LOCK_EX | LOCK_NB);
  lock_fd_ = fd;
  created_ = true;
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
  // Every byte on the disk before the file can take the name. A file system
  // without the call (EINVAL) has nothing more to write out.
  if (!in_place_ && flushes() && lock_fd_ >= 0 && fsync(lock_fd_) != 0 && errno != EINVAL)
    return fail_with(errno);
  finished_ = true;
  return true;
}

bool ReplaceFile::place() {
  if (!finish()) return false;
  if (in_place_) return true;
  if (!created_) return fail_with(ENOENT);
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail_with(errno);
  created_ = false;
  if (flushes()) flush_folder_of(target_);
  release_lock();
  return true;
}

namespace {

struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  const int fd;
};

// Copies the file at `from` to the new name `to` (nothing stands there), with
// its permissions, as a ReplaceFile does: whole or not at all.
bool copy_to_new_name(const std::string& from, const std::string& to, Flush flush) {
  const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.fd < 0 || fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ReplaceFile out(to, ReadOnlyTarget::kReplace, flush);
  if (!out.open() || fchmod(fileno(out.stream()), st.st_mode & 0777) != 0) return false;
  constexpr size_t kChunk = size_t{1} << 20;
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
  if (!buffer) return false;
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!out.write(buffer.get(), static_cast<size_t>(n))) return false;
  }
  return out.commit();
}

// A link can fail where a copy still works: another file system (a backup
// name in the folder above), one without links, too many links, or the
// system's rule that only a file's owner may link to a file they may not
// also write.
bool link_refused(int err) {
  return err == EXDEV || err == EPERM || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP ||
         err == ENOSYS;
}

// The backup made from the file at the name, and undone unless done() is
// called: the old backup renamed aside (and locked, so that another save
// does not take it for a leftover), then a link or a copy at the backup name.
class BackupKeeper {
 public:
  BackupKeeper(std::string target, std::string backup, Flush flush)
      : target_(std::move(target)), backup_(std::move(backup)), flush_(flush) {}
  ~BackupKeeper() { undo(); }
  BackupKeeper(const BackupKeeper&) = delete;
  BackupKeeper& operator=(const BackupKeeper&) = delete;

  // False when the old backup cannot be moved aside.
  bool set_aside() {
    struct stat st;
    if (lstat(backup_.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    aside_ = unused_name_beside(backup_, ".old");
    if (aside_.empty()) return false;
    if (S_ISREG(st.st_mode)) {
      aside_lock_ = ::open(backup_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (aside_lock_ >= 0) (void)flock(aside_lock_, LOCK_EX | LOCK_NB);
    }
    if (std::rename(backup_.c_str(), aside_.c_str()) != 0) {
      aside_.clear();
      return false;
    }
    return true;
  }

  // False when the file at the name can be neither linked nor copied to the
  // backup name.
  bool keep() {
    if (linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, backup_.c_str(), 0) != 0 &&
        !(link_refused(errno) && copy_to_new_name(target_, backup_, flush_)))
      return false;
    made_ = true;
    return true;
  }

  // The new file has the name: the old backup goes, with whatever an earlier
  // save stopped halfway left aside.
  void done(bool flushes) {
    if (flushes && folder_of(backup_) != folder_of(target_)) flush_folder_of(backup_);
    made_ = false;
    if (!aside_.empty()) remove_file_in_background(aside_);
    aside_.clear();
    release();
    remove_stale_beside(backup_, ".old");
  }

 private:
  void undo() {
    if (made_) ::unlink(backup_.c_str());
    if (!aside_.empty()) std::rename(aside_.c_str(), backup_.c_str());
    made_ = false;
    aside_.clear();
    release();
  }
  void release() {
    if (aside_lock_ >= 0) ::close(aside_lock_);
    aside_lock_ = -1;
  }

  std::string target_, backup_, aside_;
  Flush flush_;
  int aside_lock_ = -1;
  bool made_ = false;
};

}  // namespace

PlaceResult ReplaceFile::place_keeping(const std::string& backup) {
  if (!finish()) return PlaceResult::kNotPlaced;
  if (in_place_) return PlaceResult::kPlaced;
  struct stat st;
  if (stat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return place() ? PlaceResult::kPlaced : PlaceResult::kNotPlaced;
  if (!created_) {
    fail_with(ENOENT);
    return PlaceResult::kNotPlaced;
  }
  if (backup.empty() || backup == target_) {
    fail_with(EINVAL);
    return PlaceResult::kNoBackup;
  }

  BackupKeeper keeper(target_, backup, flush_);
  if (!keeper.set_aside() || !keeper.keep()) {
    fail_with(errno);
    return PlaceResult::kNoBackup;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    // In a folder with the sticky bit only the owner may replace a file: the
    // old one cannot be moved out of the way, as for a backup.
    const int err = errno;
    fail_with(err);
    return err == EPERM || err == EACCES ? PlaceResult::kNoBackup : PlaceResult::kNotPlaced;
  }
  created_ = false;
  if (flushes()) flush_folder_of(target_);
  keeper.done(flushes());
  release_lock();
  return PlaceResult::kPlaced;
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
  release_lock();
}

}  // namespace files
