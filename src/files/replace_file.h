// Writing a file so that its name never holds a partial file: the bytes go
// to a new temporary file in the same folder, and only a complete, closed
// file takes the name, by a rename. Until then whatever had the name before
// is untouched; a write that fails, or a ReplaceFile dropped before commit(),
// removes the temporary and leaves nothing behind.
//
//   ReplaceFile out(path);
//   if (!out.open() || !out.write(bytes, n) || !out.commit()) -> not written
//
// A writer that opens files by name itself (save_tga, an XML library) calls
// reserve() instead of open(), writes to temp_path(), then commit().
//
// The name itself is replaced: a symbolic link at the name becomes the new
// file, as a save after moving the old file away does. A name that stands
// for something that is neither a regular file nor a folder (a device, a
// pipe) is written in place, since nothing can be left half-written there.
//
// A writer that dies before the end (a crash, a kill, a power cut) can leave
// its temporary behind: ".<first bytes of the name>.<six letters>~". Each
// temporary is locked (flock) by the process writing it for as long as it
// exists, from before it has a name, so that the next ReplaceFile of the same
// name removes the ones no live writer holds and leaves those in use alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

struct BITMAP;
struct RGB;

namespace files {

// What a file at the name that the user may not write does: stop the writing,
// as it stops fopen (the default), or be replaced all the same, as a file
// moved out of the way first is (the map writer keeps the old map as its
// backup, so only the folder's permission counts there).
enum class ReadOnlyTarget { kRefuse, kReplace };

// Whether the new file is made to reach the disk before it takes the name
// (fsync of the file) and the rename after (fsync of the folder), so that a
// crash of the system or a power cut leaves the old file or the whole new
// one at the name, never an empty or partial one.
enum class Flush { kNone, kToDisk };

// What place_keeping() did.
enum class PlaceResult {
  kPlaced,     // the new file has the name, the old one the backup name
  kNoBackup,   // the old file could not be kept: nothing changed
  kNotPlaced,  // the new file could not take the name: nothing changed
};

class ReplaceFile {
 public:
  explicit ReplaceFile(std::string target, ReadOnlyTarget read_only = ReadOnlyTarget::kRefuse,
                       Flush flush = Flush::kNone);
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // Creates the temporary file, empty and new, beside the target (with the
  // permissions of the file it replaces, if there is one) and opens it for
  // writing; the temporaries of the same name that earlier writers left are
  // removed first. False when that cannot be done: a missing or read-only
  // folder, a folder at the target's name, an empty name, a file there that
  // the user may not write (unless ReadOnlyTarget::kReplace).
  bool open();
  // As open(), but leaves the temporary closed for a writer that opens it by
  // temp_path() itself.
  bool reserve();

  // The open stream (after open(); null otherwise).
  std::FILE* stream() const { return file_; }
  // Where the bytes go until commit(): the temporary, or the target itself
  // when it is written in place.
  const std::string& temp_path() const { return temp_; }
  const std::string& target() const { return target_; }

  // Writes all n bytes to the stream. False on a short write, which also
  // makes finish() and commit() fail.
  bool write(const void* data, size_t n);
  // Marks the file as failed, for a writer that found a fault of its own.
  void fail() { failed_ = true; }

  // Closes the stream and checks that every byte reached the file (a full
  // disk often shows only at the flush), then puts the file at its name. False
  // on any failure; the temporary is then removed and the name holds what it
  // held before.
  bool commit();

  // commit() in two steps, for a caller that acts between them: finish()
  // closes and checks (and with Flush::kToDisk waits for the bytes to reach
  // the disk), place() renames. Each removes the temporary when it fails.
  bool finish();
  bool place();

  // finish(), then place() keeping the file the name holds under `backup`,
  // with the name never empty on the way: the backup before is first renamed
  // aside, the file at the name is linked to the backup name (copied there
  // where the file system refuses the link), the new file is renamed onto the
  // name, and only then is the old backup removed (in the background: freeing
  // a large file can take seconds). Without a regular file at the name this
  // is place(). kNoBackup when the backup name cannot be used (a folder
  // stands there, it is the name itself, the old backup cannot be moved or
  // the file at the name neither linked nor copied, or the file at the name
  // may not be replaced: a folder with the sticky bit), kNotPlaced when the
  // rename fails otherwise; either way the name and the backup name hold
  // what they held and the temporary is gone. A stopped process leaves the
  // old file or the new one at the name; the next place_keeping() of the same
  // backup removes any old backup it left aside.
  PlaceResult place_keeping(const std::string& backup);

  // Closes and removes the temporary; the name keeps what it held.
  void discard();

  // The errno of the step that failed (0 when none did).
  int error() const { return error_; }

 private:
  bool create(bool keep_open);
  bool make_temporary(mode_t mode);
  bool fail_with(int err);
  bool flushes() const;
  void release_lock();

  std::string target_;
  ReadOnlyTarget read_only_;
  Flush flush_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  int lock_fd_ = -1;       // the temporary, locked while it is ours
  bool in_place_ = false;  // a device or pipe, written directly
  bool created_ = false;   // the temporary exists and is ours to remove
  bool finished_ = false;
  bool failed_ = false;
  int error_ = 0;
};

// A name that does not exist yet in the folder of `beside`, made from it (for
// files the caller creates and renames itself). Empty when no free name is
// found.
std::string unused_name_beside(const std::string& beside, const char* tag);

// Removes the files beside `beside` named as unused_name_beside(beside, tag)
// names them that belong to the user and that no live process holds locked
// (the temporaries of writers that stopped before the end). Files that are
// not regular files, or are someone else's, are left alone.
void remove_stale_beside(const std::string& beside, const char* tag);

// Whether Flush::kToDisk flushes: on, unless a measurement of what the
// flushes cost turns it off.
void set_disk_flushes(bool on);

// Saves `bitmap` as a TGA picture (in its colour depth, with `palette` at
// depth 8, as Allegro's save_tga does) through a ReplaceFile, so that a
// picture cut short by a full disk is never left at the name. Allegro's own
// save_tga does not see a failure of its last buffered bytes; here every
// byte is checked.
bool save_tga_file(const std::string& path, BITMAP* bitmap, const RGB* palette);

// Removes the file at `path`: its name is gone when this returns, while the
// storage is let go in the background. Freeing a large file the system is
// still writing out can take seconds, which a save need not wait for.
void remove_file_in_background(const std::string& path);
// Waits until every removal begun above has let its storage go (for a
// measurement that must not see one save's clean-up in the next).
void wait_for_background_removals();

}  // namespace files
