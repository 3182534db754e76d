/*
 * Forks a child that first gives up root and then caps its file size, runs the body there, and
 * turns the way it ended into one int for the parent.
 */
#include "support/restricted_child.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {
namespace {

constexpr uid_t kNobody = 65534;

bool become_unprivileged() {
  if (geteuid() != 0) return true;
  // The groups and the group id go first: once setuid has given up root, neither could be changed.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
         geteuid() == kNobody;
}

}  // namespace

int run_in_child(const ChildLimits& limits, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (limits.unprivileged && !become_unprivileged()) _exit(kCannotRestrict);
    if (limits.file_size >= 0) {
      // The write itself reports the failure instead of the signal ending the child.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit r{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(kCannotRestrict);
    }
    const int result = body();
    // An exit status keeps 8 bits and 254 is taken, so a result of -1 or 300 comes out as 253.
    _exit(result < 0 || result >= kCannotRestrict ? kCannotRestrict - 1 : result);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool can_run_unprivileged() {
  return run_in_child({-1, true}, [] { return 0; }) == 0;
}

}  // namespace harness
