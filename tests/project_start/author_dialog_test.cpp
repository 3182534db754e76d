// The author dialog through the harness, typed into with Allegro's own edit
// objects, and the ATHR chunk the edited fields give the saved file.
#include "project_start/author_dialog.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/empty_project.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/map_file_fixture.h"
#include "support/harness.h"

namespace {

// Table rows print as their names in test output.
template <typename Row>
requires requires(const Row& r) { r.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

constexpr int kNameEdit = 7;
constexpr int kInfoEdits[] = {8, 9, 10};
constexpr int kDone = 11;

// Types key by key through Allegro's edit proc, at the end of what is there.
void type_keys(DIALOG& edit, const std::string& text) {
  edit.d2 = static_cast<int>(std::strlen(static_cast<char*>(edit.dp)));
  for (char ch : text) object_message(&edit, MSG_UCHAR, static_cast<unsigned char>(ch));
}

void empty_field(DIALOG& edit) {
  static_cast<char*>(edit.dp)[0] = '\0';
  edit.d2 = 0;
}

// The payload of the first chunk with this identifier in a map file.
std::optional<std::string> chunk_of(const std::string& path, const char* id) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= file.size();) {
    const auto byte = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<uint8_t>(file[i]));
    };
    const uint32_t size =
        byte(at + 4) << 24 | byte(at + 5) << 16 | byte(at + 6) << 8 | byte(at + 7);
    if (file.compare(at, 4, id) == 0) return file.substr(at + 8, size);
    at += 8 + size;
  }
  return std::nullopt;
}

class AuthorDialog : public harness::ScreenTest {
 protected:
  // A small open 16-bit project on a 640 x 480 screen.
  void SetUp() override {
    ScreenTest::SetUp();
    harness.use_screen(640, 480, 16);
    project.screen_width = 640;
    project.screen_height = 480;
    project.screen_depth = project.map_depth = 16;
    project.map_width = 16;
    project.map_height = 8;
    project.block_width = project.block_height = 16;
    ASSERT_EQ(create_empty_project(), 0);
    std::strcpy(project.map_file_name, path.c_str());
  }
  // The i key that opened the dialog is already up.
  void i_released() { harness.idle(); }
  void TearDown() override {
    std::remove(path.c_str());
    std::remove(backup_file_name(path.c_str()).c_str());
    ScreenTest::TearDown();
  }
  // Each test its own folder: ctest runs tests side by side.
  map_test::ScratchDir dir;
  const std::string path = dir / "author.fmp";
};

struct Closing {
  const char* name;
  int closed_by;
};

class AuthorDialogClosed : public AuthorDialog, public ::testing::WithParamInterface<Closing> {};

TEST_P(AuthorDialogClosed, WhatIsTypedIsInTheProjectAndTheSavedFile) {
  std::strcpy(project.author_name, "Ann");
  i_released();
  harness.answer_dialog([](DIALOG* d) {
    EXPECT_EQ(d[kNameEdit].dp, project.author_name) << "edited in place";
    EXPECT_EQ(d[kInfoEdits[2]].dp, project.project_info_3);
    type_keys(d[kNameEdit], " Other");
    type_keys(d[kInfoEdits[0]], "Level one");
    type_keys(d[kInfoEdits[2]], "Third line");
    return GetParam().closed_by;
  });
  edit_author_info();
  EXPECT_STREQ(project.author_name, "Ann Other");
  EXPECT_STREQ(project.project_info_1, "Level one");
  EXPECT_STREQ(project.project_info_2, "");
  EXPECT_STREQ(project.project_info_3, "Third line");

  ASSERT_EQ(save_map(), SaveResult::kSaved);
  const std::optional<std::string> athr = chunk_of(path, "ATHR");
  ASSERT_TRUE(athr);
  // The four strings with their zeros (32 bytes), then 1 to 4 zeros more up
  // to a multiple of 4.
  EXPECT_EQ(*athr, std::string("Ann Other\0Level one\0\0Third line\0\0\0\0\0", 36));
}

INSTANTIATE_TEST_SUITE_P(Closing, AuthorDialogClosed,
                         ::testing::Values(Closing{"Done", kDone}, Closing{"ESC", -1}),
                         harness::case_name);

TEST_F(AuthorDialog, AFieldTakesSixtyFourCharactersAndNoMore) {
  i_released();
  harness.answer_dialog([](DIALOG* d) {
    for (int field : {kNameEdit, kInfoEdits[0], kInfoEdits[1], kInfoEdits[2]}) {
      EXPECT_EQ(d[field].d1, kAuthorFieldLen) << "object " << field;
      type_keys(d[field], std::string(70, static_cast<char>('a' + field)));
    }
    return kDone;
  });
  edit_author_info();
  EXPECT_EQ(project.author_name, std::string(64, 'a' + kNameEdit));
  EXPECT_EQ(project.project_info_1, std::string(64, 'a' + kInfoEdits[0]));
  EXPECT_EQ(project.project_info_3, std::string(64, 'a' + kInfoEdits[2]));
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  const std::optional<std::string> athr = chunk_of(path, "ATHR");
  ASSERT_TRUE(athr);
  EXPECT_EQ(athr->size(), 4u * 65 + 4)
      << "four full fields with their zeros, four zeros of padding";
}

TEST_F(AuthorDialog, EmptiedFieldsLeaveNoAthrChunk) {
  std::strcpy(project.author_name, "Ann");
  std::strcpy(project.project_info_2, "details");
  i_released();
  harness.answer_dialog([](DIALOG* d) {
    for (int field : {kNameEdit, kInfoEdits[0], kInfoEdits[1], kInfoEdits[2]})
      empty_field(d[field]);
    return kDone;
  });
  edit_author_info();
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  EXPECT_FALSE(chunk_of(path, "ATHR"));
  EXPECT_TRUE(chunk_of(path, "MPHD")) << "the file itself was read";
}

TEST_F(AuthorDialog, OpensCentredAfterTheIKeyIsReleasedWithTheKeyBufferEmpty) {
  harness.hold(KEY_I, 3);
  simulate_keypress('i');
  harness.answer_dialog([this](DIALOG* d) {
    EXPECT_EQ(harness.polls(), 4) << "three polls with i down, then the one that saw it up";
    EXPECT_FALSE(keypressed()) << "the i would be typed into the first field";
    // The 320 x 125 frame in the middle of 640 x 480.
    EXPECT_EQ(d[0].x, 160);
    EXPECT_EQ(d[0].y, 178);
    EXPECT_EQ(d[0].h, 124);
    EXPECT_EQ(d[kNameEdit].x, 80 + 160);
    EXPECT_EQ(d[kDone].x, 260 + 160);
    EXPECT_EQ(d[kDone].y, 98 + 178);
    EXPECT_EQ(d[kDone].key, 'd');
    EXPECT_EQ(d[kDone].flags & D_EXIT, D_EXIT);
    EXPECT_EQ(d[kDone].fg, makecol(0, 0, 0));
    EXPECT_EQ(d[kDone].bg, makecol(255, 255, 255));
    for (int text : {5, 6})  // wide enough for the GUI to keep the pointer off them
      EXPECT_GE(d[text].w, text_length(font, static_cast<const char*>(d[text].dp)));
    return kDone;
  });
  edit_author_info();
  ASSERT_EQ(harness.dialogs.size(), 1u);
  EXPECT_EQ(harness.dialogs[0].focus, -1);
  EXPECT_EQ(harness.dialogs[0].texts[5], "Made by:");
  EXPECT_EQ(harness.dialogs[0].texts[6], "Project details:");
  EXPECT_EQ(harness.dialogs[0].texts[kDone], "&Done");
}

}  // namespace
