// The empty project a new map starts from.
#include "model/empty_project.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

// Fails one allocation of create_empty_project per case, the parameter being its zero-based index,
// and checks that the call reports it, stops asking and leaves no layer or graphics behind.
class EmptyProjectMemory : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { harness::fresh_project(); }
  void TearDown() override { harness::fresh_project(); }
};

// Allocations in order: colour map, graphics, blocks, anim area, layer 0.
TEST_P(EmptyProjectMemory, AnyMissingBufferGivesErrorFourAndNoOpenProject) {
  project.map_width = project.map_height = 16;
  project.block_width = project.block_height = 16;
  project.map_depth = 8;
  const int failing = GetParam();
  // Both allocators share this count, so the index runs across byte and cell requests alike: with
  // failing at 4, requests 0 to 3 reach the system and the fifth gets null.
  int calls = 0;
  const ProjectMemory system = system_memory();
  const ProjectMemory memory{
      [&](size_t n) { return calls++ == failing ? nullptr : system.bytes(n); },
      [&](size_t n) { return calls++ == failing ? nullptr : system.cells(n); }};
  EXPECT_EQ(create_empty_project(memory), -1);
  EXPECT_EQ(project.error_code, kErrNoMemory);
  EXPECT_EQ(calls, failing + 1) << "nothing more is asked for after a failure";
  EXPECT_EQ(project.current_cells(), nullptr) << "the editor must not open a half-made project";
  EXPECT_FALSE(project.layers[0]);
  EXPECT_FALSE(project.graphics);
  EXPECT_FALSE(project.blocks);
  EXPECT_FALSE(project.anim_area);
}

// The upper bound is exclusive, giving 0 to 4; an allocation added to the sequence needs it
// raised.
INSTANTIATE_TEST_SUITE_P(Allocations, EmptyProjectMemory, ::testing::Range(0, 5));

}  // namespace
