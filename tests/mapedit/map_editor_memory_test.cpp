// The map editor when memory runs out in the middle of an action: a real
// allocation fails (the child's address space is capped a little above what
// it uses, RLIMIT_AS), the user is told, and editing goes on with the work as
// it was. Under AddressSanitizer an allocation that fails ends the program
// instead of throwing, so these run in the plain build only.
#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "support/restricted_child.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORWICK_ALLOCATIONS_THROW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORWICK_ALLOCATIONS_THROW 0
#endif
#endif
#ifndef ZORWICK_ALLOCATIONS_THROW
#define ZORWICK_ALLOCATIONS_THROW 1
#endif

namespace {

using harness::alert_call;

// Caps the address space at what the process uses now and `headroom` more.
bool leave_only(size_t headroom) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  unsigned long kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmSize: %lu kB", &kb) == 1) break;
  std::fclose(status);
  if (kb == 0) return false;
  const rlim_t limit = static_cast<rlim_t>(kb) * 1024 + headroom;
  const rlimit r{limit, limit};
  return setrlimit(RLIMIT_AS, &r) == 0;
}

// An 8-bit BMP of side x side pixels, all of colour 0, stored sparse: a
// picture far larger on reading than the room left.
void write_large_bmp(const std::string& path, uint32_t side) {
  uint8_t header[54 + 1024] = {'B', 'M'};
  const uint32_t offset = sizeof header;
  const uint32_t pixels = side * side;
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(header + at, &v, 4); };
  put32(2, offset + pixels);
  put32(10, offset);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  header[26] = 1;  // planes
  header[28] = 8;  // bits per pixel
  put32(34, pixels);
  put32(46, 256);
  for (int i = 0; i < 256; ++i)
    header[54 + 4 * i] = header[55 + 4 * i] = header[56 + 4 * i] = static_cast<uint8_t>(i);
  map_test::write_file(path, map_test::Bytes(header, header + sizeof header));
  ASSERT_EQ(truncate(path.c_str(), offset + static_cast<off_t>(pixels)), 0);
}

class MapEditorOutOfMemory : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    if (!ZORWICK_ALLOCATIONS_THROW) GTEST_SKIP() << "allocations do not throw under ASan";
    EditorTest::SetUp();
    open({});
  }

  // What the user has made, to compare after the failure.
  struct Work {
    map_test::Bytes cells, graphics, blocks;
    int graphic_count, block_count;
    bool operator==(const Work&) const = default;
  };
  static Work work() {
    const auto bytes = [](const void* p, size_t n) {
      const auto* b = static_cast<const uint8_t*>(p);
      return map_test::Bytes(b, b + n);
    };
    return {bytes(project.layers[0].get(), layer_cell_count() * 2),
            bytes(project.graphics.get(), project.graphic_count * graphic_size()),
            bytes(project.blocks.get(), project.block_count * kBlockRecordSize),
            project.graphic_count, project.block_count};
  }

  const harness::AlertCall out_of_memory = alert_call(
      "Out of memory!", "What you asked for was not done:", "your work is kept as it was.", "&OK",
      nullptr, 'o', 0);
  const harness::AlertCall quit_question = alert_call(
      "Sure you want to quit?", "Unsaved data will be lost!", nullptr, "&OK", "&Cancel", 'o', 'c');
  map_test::ScratchDir dir_;
};

// The block editor's IMPORT reads the picture whole, and the memory for it
// cannot be had: the editor says so and goes on, the project as it was.
TEST_F(MapEditorOutOfMemory, AnImportThatRunsOutIsToldAndTheEditorGoesOn) {
  const std::string picture = dir_ / "large.bmp";
  write_large_bmp(picture, 8192);  // 64 MB of pixels
  const Work before = work();
  enum Outcome { kAsWanted, kNoLimit, kEscaped, kOtherAlerts, kUnused, kWorkChanged };
  const int outcome = harness::run_in_child({}, [&] {
    harness.press(KEY_2).press(KEY_I);  // the block editor, its import
    harness.answer_file_select(picture);
    harness.answer_alert(1);  // OK to the message
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    if (!leave_only(16u << 20)) return kNoLimit;
    try {
      run_map_editor();
    } catch (...) {
      return kEscaped;
    }
    if (harness.alerts != std::vector<harness::AlertCall>{out_of_memory, quit_question})
      return kOtherAlerts;
    if (!harness.unused_answers().empty()) return kUnused;
    return work() == before ? kAsWanted : kWorkChanged;
  });
  EXPECT_EQ(outcome, kAsWanted);
}

}  // namespace
