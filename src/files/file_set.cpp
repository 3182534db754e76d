/*
 * Gathers files under temporary names and renames them only after all have finished without error.
 * A failure at any step sets one lasting flag, and the first target noted, with its errno, stays
 * readable after the members are dropped.
 */
#include "files/file_set.h"

#include <cerrno>
#include <cstring>

#include "files/input_file.h"

namespace files {

ReplaceFile* FileSet::open(const std::string& target) { return add(target, true); }

ReplaceFile* FileSet::reserve(const std::string& target) { return add(target, false); }

ReplaceFile* FileSet::add(const std::string& target, bool keep_open) {
  auto file = std::make_unique<ReplaceFile>(target);
  const bool made = keep_open ? file->open() : file->reserve();
  if (!made) {
    note_failure(target, file->error());
    return nullptr;
  }
  // The unique_ptr keeps the returned pointer valid while the vector grows; commit() and discard()
  // clear the members and so end it.
  members_.push_back({std::move(file), 0});
  return members_.back().file.get();
}

void FileSet::note_failure(const std::string& target, int err) {
  failed_ = true;
  if (!failed_target_.empty()) return;  // the first failure is the one to tell
  failed_target_ = target;
  error_ = err ? err : EIO;
}

void FileSet::fail(ReplaceFile* member, int err) {
  for (Member& m : members_) {
    if (m.file.get() != member) continue;
    m.file->fail();
    m.writer_error = err ? err : EIO;
    // The target is not noted here but in finish(), so among such members the one reported follows
    // the set's order, not the order of fail() calls.
    failed_ = true;
  }
}

bool FileSet::finish() {
  // No early exit, so every member is finished even after one fails.
  for (Member& m : members_)
    if (!m.file->finish())
      note_failure(m.file->target(), m.writer_error ? m.writer_error : m.file->error());
  return !failed_;
}

bool FileSet::commit() {
  if (!finish()) {
    discard();
    return false;
  }
  for (Member& m : members_) {
    if (!m.file->place()) {
      note_failure(m.file->target(), m.file->error());
      discard();
      return false;
    }
  }
  members_.clear();
  return true;
}

void FileSet::discard() {
  for (Member& m : members_) m.file->discard();
  members_.clear();
}

std::string output_reason(int err) {
  struct Wording {
    int err;
    const char* text;
  };
  // Where the system's words would mislead: a file that cannot be created
  // for want of its folder says ENOENT, "no such file or directory".
  static constexpr Wording kWordings[] = {
      {ENOENT, "no such folder"},
      {ENOTDIR, "a part of the path is not a folder"},
      {EISDIR, "is a folder"},
      {ENOSPC, "disk full"},
  };
  for (const Wording& w : kWordings)
    if (w.err == err) return w.text;
  // A code outside the table, such as EACCES, gets its wording here.
  return system_reason(err);
}

}  // namespace files
