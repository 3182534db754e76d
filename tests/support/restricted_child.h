// Running part of a test in a forked child under limits a test cannot put on
// its own process: a largest file size, which makes every write past it fail
// as a full disk does, and an unprivileged user, for whom folder permissions
// hold even when the tests run as root (root ignores them).
#pragma once

#include <functional>

namespace harness {

struct ChildLimits {
  long file_size = -1;        // bytes a file may grow to; -1 for no limit
  bool unprivileged = false;  // run as an ordinary user
};

// What run_in_child gives when the child could not take on an ordinary user.
inline constexpr int kCannotRestrict = 254;

// Runs `body` in a child under `limits` and gives its result (0..253), or
// kCannotRestrict, or -1 when the child did not end normally. `body` runs in
// the child only: it must report through its result, not through gtest.
int run_in_child(const ChildLimits& limits, const std::function<int()>& body);

// True when the tests can run a child as an ordinary user (they do not run as
// root, or root may give up its rights).
bool can_run_unprivileged();

}  // namespace harness
