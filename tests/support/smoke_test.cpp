/*
 * Pins the byte sizes of the block and anim records.
 */
#include <gtest/gtest.h>

#include "model/project.h"

TEST(Model, RecordSizes) {
  EXPECT_EQ(sizeof(BlockRecord), 32u);
  EXPECT_EQ(sizeof(AnimRecord), 16u);
}
