// Running part of a test in a child that this process traces (ptrace), to
// see the calls it makes that change names in folders or flush files, and to
// kill it as it enters any one of them: a writer stopped at that very point,
// as a crash or a power cut would stop it, with nothing in the program made
// to cooperate.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace harness {

// One call as the child entered it. Paths are made whole (a path relative to
// a folder descriptor or to the working folder is joined to it); for a flush
// the path is that of the file or folder the descriptor is open on.
struct FileCall {
  enum Kind { kCreate, kLink, kRename, kRemove, kFlush };
  Kind kind;
  std::vector<std::string> paths;  // from, to for a link or rename; else one
  // The file the call acts on, as it enters: the flushed descriptor's, or the
  // first path's (0 when nothing is there yet). A file made without a name
  // (O_TMPFILE) is known by this alone.
  unsigned long long inode = 0;
};

struct FileCallTrace {
  bool traced = false;          // false: this system does not let a test trace a child
  bool stopped = false;         // killed as it entered call number stop_at
  int result = -1;              // the body's result (0..253) when it ran to its end
  std::vector<FileCall> calls;  // the calls entered, the one it was stopped at last
};

// Runs `body` in a traced child. Counting from 1, the child is killed as it
// enters its stop_at-th call of the kinds above, before the call does
// anything; 0 lets it run to its end. Calls that create files are open calls
// with O_CREAT or O_TMPFILE. `body` must report through its result.
FileCallTrace trace_file_calls(int stop_at, const std::function<int()>& body);

}  // namespace harness
