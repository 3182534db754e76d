/*
 * Forks a child that volunteers to be traced and stops itself, then resumes it from one
 * system-call stop to the next until it ends or is killed. At each entry the call number is looked
 * up in a table that says which arguments hold paths, flags or a descriptor, and the strings are
 * read from the child's memory while it stands still. What matches is added to the trace, whose
 * length is the count compared with stop_at.
 */
#include "support/file_call_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

namespace harness {
namespace {

// Results of the body are kept within 0..253, so this exit status can't be one of them.
constexpr int kNotTraced = 255;

// Where a call's path arguments are: the folder descriptor's argument (-1
// when the call takes none) and the path's.
struct PathArg {
  int dir;
  int path;
};

// Numbers here are argument positions: openat's {0, 1} and 2 mean the folder descriptor in
// args[0], the path in args[1] and the flags in args[2].
struct CallShape {
  long nr;
  FileCall::Kind kind;
  PathArg first, second;  // second.path < 0: one path
  int flags = -1;         // the open flags' argument, for the calls that create
  int fd = -1;            // the descriptor's argument, for a flush
};

constexpr PathArg kNone{-1, -1};

// The #ifdefs are there because some architectures have only the newer "at" forms of these calls.
// creat has no flags argument, so it counts without a flags check.
constexpr CallShape kShapes[] = {
#ifdef SYS_open
    {SYS_open, FileCall::kCreate, {-1, 0}, kNone, 1},
#endif
#ifdef SYS_creat
    {SYS_creat, FileCall::kCreate, {-1, 0}, kNone},
#endif
    {SYS_openat, FileCall::kCreate, {0, 1}, kNone, 2},
#ifdef SYS_link
    {SYS_link, FileCall::kLink, {-1, 0}, {-1, 1}},
#endif
    {SYS_linkat, FileCall::kLink, {0, 1}, {2, 3}},
#ifdef SYS_rename
    {SYS_rename, FileCall::kRename, {-1, 0}, {-1, 1}},
#endif
    {SYS_renameat, FileCall::kRename, {0, 1}, {2, 3}},
#ifdef SYS_renameat2
    {SYS_renameat2, FileCall::kRename, {0, 1}, {2, 3}},
#endif
#ifdef SYS_unlink
    {SYS_unlink, FileCall::kRemove, {-1, 0}, kNone},
#endif
    {SYS_unlinkat, FileCall::kRemove, {0, 1}, kNone},
    {SYS_fsync, FileCall::kFlush, kNone, kNone, -1, 0},
    {SYS_fdatasync, FileCall::kFlush, kNone, kNone, -1, 0},
};

std::string read_link(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The NUL-ended string at `address` in the child.
std::string read_string(pid_t child, uint64_t address) {
  std::string out;
  // PTRACE_PEEKDATA gives one word at a time, and a word may itself be -1, so only errno, cleared
  // before each read, tells a failure.
  for (size_t at = 0; at < PATH_MAX; at += sizeof(long)) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, child, address + at, nullptr);
    if (errno != 0) break;
    char bytes[sizeof(long)];
    std::memcpy(bytes, &word, sizeof word);
    for (const char c : bytes) {
      if (c == '\0') return out;
      out += c;
    }
  }
  return out;
}

// With the child in /tmp, a relative "a/b" under AT_FDCWD becomes "/tmp/a/b". The links in /proc
// are the child's own, as this process may have another working folder and other descriptors.
std::string whole_path(pid_t child, const uint64_t* args, PathArg arg) {
  std::string path = read_string(child, args[arg.path]);
  if (!path.empty() && path[0] == '/') return path;
  const int dir = arg.dir < 0 ? AT_FDCWD : static_cast<int>(args[arg.dir]);
  const std::string proc = "/proc/" + std::to_string(child);
  const std::string base =
      read_link(dir == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(dir));
  return base + "/" + path;
}

// The call the child is entering, when it is one of those traced.
std::optional<FileCall> file_call(pid_t child, const __ptrace_syscall_info& info) {
  const uint64_t* args = info.entry.args;
  for (const CallShape& shape : kShapes) {
    if (static_cast<long>(info.entry.nr) != shape.nr) continue;
    if (shape.kind == FileCall::kCreate && shape.flags >= 0) {
      const int flags = static_cast<int>(args[shape.flags]);
      // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared; a plain test for
      // nonzero would also count the opening of a folder.
      if (!(flags & O_CREAT) && (flags & O_TMPFILE) != O_TMPFILE) return std::nullopt;
    }
    FileCall call{shape.kind, {}};
    struct stat st;
    if (shape.kind == FileCall::kFlush) {
      const std::string fd = "/proc/" + std::to_string(child) + "/fd/" +
                             std::to_string(static_cast<int>(args[shape.fd]));
      call.paths.push_back(read_link(fd));
      // stat follows the /proc link to the open file itself, so the inode is found even when the
      // file has no name.
      if (stat(fd.c_str(), &st) == 0) call.inode = st.st_ino;
      return call;
    }
    call.paths.push_back(whole_path(child, args, shape.first));
    // lstat, so that a symbolic link is known by its own inode and not its target's.
    if (lstat(call.paths[0].c_str(), &st) == 0) call.inode = st.st_ino;
    if (shape.second.path >= 0) call.paths.push_back(whole_path(child, args, shape.second));
    return call;
  }
  return std::nullopt;
}

}  // namespace

FileCallTrace trace_file_calls(int stop_at, const std::function<int()>& body) {
  FileCallTrace trace;
  const pid_t child = fork();
  if (child < 0) return trace;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kNotTraced);
    // Gives the parent a stop at which to set its options before the body makes any call.
    raise(SIGSTOP);
    const int result = body();
    // A result of -1 or 300 comes out as 253. _exit leaves out the exit handlers and stream
    // flushes inherited from the parent.
    _exit(result < 0 || result >= 254 ? 253 : result);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return trace;
  if (WIFEXITED(status)) return trace;  // it could not be traced
  // TRACESYSGOOD adds 0x80 to the signal of a system-call stop, which tells it from a real
  // SIGTRAP; EXITKILL ends the child if this process dies.
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return trace;
  }
  trace.traced = true;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t{deliver})) != 0)
      break;
    deliver = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status)) {
      trace.result = WEXITSTATUS(status);
      return trace;
    }
    if (WIFSIGNALED(status)) return trace;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of the child's own: passed on
      continue;
    }
    __ptrace_syscall_info info{};
    // A call stops the child on entry and again on exit; only the entry is counted.
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    std::optional<FileCall> call = file_call(child, info);
    if (!call) continue;
    trace.calls.push_back(std::move(*call));
    // The size is at least 1 here, so a stop_at of 0 never matches. The child is still at the
    // entry stop, so the kill comes before the call runs.
    if (static_cast<int>(trace.calls.size()) == stop_at) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      trace.stopped = true;
      return trace;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return trace;
}

}  // namespace harness
