// A PNG of a hundred bytes can claim gigabytes: a text chunk that says it
// is 1.9 GB long, a picture of 65536 x 65537 pixels. The reader refuses them
// without ever holding the memory they claim; each read runs in a child
// process here, whose peak resident size tells what it took.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/crafted_pictures.h"
#include "files/png_reader.h"

namespace {

using crafted::Bytes;

long peak_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct ChildRead {
  files::PngProblem problem;
  long grown_kilobytes;  // how far the peak resident size rose during the read
};

// Reads `file` in a child process (whose peak starts at what it holds when
// forked) and reports the outcome and the memory it took.
ChildRead read_in_child(const Bytes& file) {
  int out[2];
  if (pipe(out) != 0) return {files::PngProblem::kNone, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    const long before = peak_kilobytes();
    files::PngPicture picture;
    const files::PngProblem problem =
        files::read_png(file.data(), file.size(), int64_t{1} << 26, picture);
    const ChildRead r{problem, peak_kilobytes() - before};
    const ssize_t wrote = write(out[1], &r, sizeof r);
    _exit(wrote == sizeof r ? 0 : 1);
  }
  close(out[1]);
  ChildRead r{files::PngProblem::kNone, -1};
  const ssize_t got = read(out[0], &r, sizeof r);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {files::PngProblem::kNone, -1};
  return r;
}

TEST(PngLimits, ClaimsOfGigabytesTakeNoMemory) {
  Bytes huge_text;
  crafted::png_chunk(huge_text, "tEXt", Bytes{'a', 0, 'b'}, 0x71000000);
  Bytes huge_profile;
  crafted::png_chunk(huge_profile, "iCCP", Bytes{'p', 0, 0, 0x78, 0x9C}, 0x70000000);
  struct Case {
    const char* what;
    Bytes file;
    files::PngProblem problem;
  };
  const Case cases[] = {
      {"a text chunk claiming 1.9 GB", crafted::png(4, 2, huge_text), files::PngProblem::kDamaged},
      {"a colour profile claiming 1.8 GB", crafted::png(4, 2, huge_profile),
       files::PngProblem::kDamaged},
      {"65536 x 65537 pixels", crafted::png(65536, 65537), files::PngProblem::kSize},
  };
  for (const Case& c : cases) {
    const ChildRead r = read_in_child(c.file);
    ASSERT_GE(r.grown_kilobytes, 0) << c.what << ": the child did not report";
    EXPECT_EQ(r.problem, c.problem) << c.what;
    EXPECT_LT(r.grown_kilobytes, 64 * 1024) << c.what;
  }
}

// The text chunk is skipped, not the picture: a short, honest one is read
// past like any other.
TEST(PngLimits, AnOrdinaryTextChunkIsReadPast) {
  Bytes text;
  crafted::png_chunk(text, "tEXt", Bytes{'T', 'i', 't', 'l', 'e', 0, 'h', 'i'});
  files::PngPicture picture;
  const Bytes file = crafted::png(4, 2, text);
  ASSERT_EQ(files::read_png(file.data(), file.size(), 100, picture), files::PngProblem::kNone);
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.height, 2);
}

}  // namespace
