// Several files that take their names together, such as a map and the
// pictures it names: each is written to a temporary beside its name (a
// ReplaceFile), and only once every one of them is complete are they put at
// their names, one rename after the other. A set that fails, or is dropped,
// before that leaves every name holding what it held and no temporary
// behind, so that files written together earlier stay a matching set.
//
//   FileSet set;
//   ReplaceFile* map = set.open("level.tmx");      // written through map->stream()
//   ReplaceFile* sheet = set.reserve("level.png");  // written at sheet->temp_path()
//   ... if (!set.commit()) -> set.failed_target(), output_reason(set.error())
//
// The renames come last, in the order the files were added, and each is
// within one folder; once one of them has failed, the later ones are not
// made and the earlier ones stay in place (a rename within a folder fails
// only when the name has meanwhile become something a file cannot replace,
// such as a folder).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/replace_file.h"

namespace files {

class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // A new member for `target`, its temporary created and open for writing
  // (open) or created and closed for a writer that opens temp_path() itself
  // (reserve). The member stays the set's; the pointer is valid as long as
  // the set. Null when the temporary cannot be made; the set has then failed.
  ReplaceFile* open(const std::string& target);
  ReplaceFile* reserve(const std::string& target);

  // Closes every member and checks that every byte reached its file, placing
  // none: false when one has failed (failed_target() and error() then say
  // which). For a caller that gives up and wants to tell why.
  bool finish();

  // Finishes every member (closing it and checking that every byte reached
  // the file); when all are complete, places them at their names in the
  // order they were added. False when anything failed, and failed_target()
  // and error() then name the first member, in the order of the set, that
  // did; every name not yet placed keeps what it held, and no temporary is
  // left.
  bool commit();

  // Marks a member as failed by its writer (one that wrote temp_path() by
  // name and found a fault), with the errno it saw (EIO when 0).
  void fail(ReplaceFile* member, int err);

  // Removes every temporary; no name changes.
  void discard();

  // True once a member has failed (a writer can stop early).
  bool failed() const { return failed_; }
  // The name of the member that failed, and the errno of its failing step
  // (empty and 0 while none is known: a member that could not be made is
  // known at once, the others at commit()).
  const std::string& failed_target() const { return failed_target_; }
  int error() const { return error_; }

 private:
  struct Member {
    std::unique_ptr<ReplaceFile> file;
    int writer_error = 0;  // what fail() was told
  };
  ReplaceFile* add(const std::string& target, bool keep_open);
  void note_failure(const std::string& target, int err);

  std::vector<Member> members_;
  bool failed_ = false;
  std::string failed_target_;
  int error_ = 0;
};

// Why a file could not be written, in the words of a message: "no such
// folder" (the folder the file was to go in is missing), "disk full",
// "permission denied", "is a folder", or else the system's own reason.
std::string output_reason(int err);

}  // namespace files
