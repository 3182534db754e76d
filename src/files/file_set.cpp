#include "files/file_set.h"

#include <cerrno>
#include <cstring>

#include "files/input_file.h"

namespace files {

ReplaceFile* FileSet::open(const std::string& target) { return add(target, true); }

ReplaceFile* FileSet::reserve(const std::string& target) { return add(target, false); }

ReplaceFile* FileSet::add(const std::string& target, bool keep_open) {
  auto member = std::make_unique<ReplaceFile>(target);
  const bool made = keep_open ? member->open() : member->reserve();
  if (!made) {
    note_failure(member->target(), member->error());
    return nullptr;
  }
  members_.push_back(std::move(member));
  return members_.back().get();
}

void FileSet::note_failure(const std::string& target, int err) {
  if (failed()) return;  // the first failure is the one to tell
  failed_target_ = target;
  error_ = err ? err : EIO;
}

void FileSet::fail(ReplaceFile* member, int err) {
  member->fail();
  note_failure(member->target(), err);
}

bool FileSet::commit() {
  for (const auto& member : members_) {
    if (failed()) break;
    if (!member->finish()) note_failure(member->target(), member->error());
  }
  if (failed()) {
    discard();
    return false;
  }
  for (const auto& member : members_) {
    if (!member->place()) {
      note_failure(member->target(), member->error());
      discard();
      return false;
    }
  }
  members_.clear();
  return true;
}

void FileSet::discard() {
  for (const auto& member : members_) member->discard();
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
  return system_reason(err);
}

}  // namespace files
