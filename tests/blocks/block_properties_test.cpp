// The block properties dialog: what it shows, how the hex fields and flag
// buttons are stored, stepping with "<" and ">", the graphic picker, and
// the preview.
#include "blocks/block_properties.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace {

// Objects of the dialog, by their place in it.
constexpr int kFirstFlag = 10;
// The seven hex fields fill objects 26 to 32, so field k is object 26 + k and the last one sits
// directly before the preview at 33.
constexpr int kFirstField = 26;
constexpr int kPreview = 33;

constexpr int kBlocks = 6;
constexpr int kGraphics = 8;

// Throws on a missing label because answers return this index to the dialog: a negative value
// there would pass for leaving with ESC.
int object(DIALOG* d, const char* label) {
  const int i = harness::find_dialog_object(d, label);
  if (i < 0) throw harness::ScriptError(std::string("no dialog object ") + label);
  return i;
}

std::string field_text(DIALOG* d, int k) { return static_cast<const char*>(d[kFirstField + k].dp); }
std::string title(DIALOG* d) { return static_cast<const char*>(d[3].dp); }

// An 8-bit project on a 320 x 200 screen with 16 x 16 blocks; graphic n is
// filled with colour 40 + n. Block k carries user1 = 0x100 + k and shows
// graphic k + 1 on graphic 1.
class BlockProperties : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    use(8, 320, 200);
  }
  // Rebuilds screen, graphics and blocks from scratch, so loops call it again to give each case a
  // fresh project. It does not touch the alert log or the strip position; a test that depends on
  // those sets them itself.
  void use(int depth, int sw, int sh) {
    harness.use_screen(sw, sh, depth);
    project.screen_width = static_cast<int16_t>(sw);
    project.screen_height = static_cast<int16_t>(sh);
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    // make_unique zeroes the store, so bytes past the eight graphics are 0. Block size and depth
    // are set before this point because the fill below steps by graphic_size().
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = kGraphics;
    for (int n = 0; n < kGraphics; ++n)
      std::memset(project.graphics.get() + n * graphic_size(), 40 + n, graphic_size());
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = kBlocks;
    for (int k = 0; k < kBlocks; ++k) {
      BlockRecord r{};
      // Offsets are byte positions in the graphics store: graphic n starts at n * graphic_size().
      // Block 3 thus has its first foreground at 4 * graphic_size(), and its other two stay 0,
      // meaning none.
      r.bg_offset = graphic_size();
      r.fg1_offset = (k + 1) * graphic_size();
      r.user1 = 0x100 + k;
      store_block_record(k, r);
    }
    // Block 3 has neighbours on both sides, so "<" and ">" can both move from it.
    project.current_block = 3;
  }
  // Copies the whole array, unused slots included, so a comparison also catches a write outside
  // the edited record.
  static std::vector<uint8_t> table() {
    return {project.blocks.get(), project.blocks.get() + kBlockArraySize};
  }
  // Runs the dialog; each answer sees the live dialog.
  void run(std::vector<harness::DialogAnswer> answers) {
    // The answers must be queued before the call below, which returns when the dialog is finally
    // left. They are used in order, one for each time the dialog opens, and each returns the
    // object that closes it, or -1 for ESC.
    for (auto& a : answers) harness.answer_dialog(std::move(a));
    edit_block_properties();
  }
  // What a reopening of the dialog shows in field k, after leaving with ESC.
  std::string reopened_field(int k) {
    std::string shown;
    run({[&](DIALOG* d) {
      shown = field_text(d, k);
      return -1;
    }});
    return shown;
  }
  const harness::AlertCall non_hex = harness::alert_call(
      "Non-hex in text fields", "Please correct then try again", nullptr, "&OK", nullptr, 'o', 0);
};

TEST_F(BlockProperties, OpensCentredOnTheCurrentRecordAndDoneKeepsItExactly) {
  use(8, 640, 480);
  project.block_width = 24;
  project.block_height = 12;
  BlockRecord r = block_record(3);
  r.user1 = 0x89ABCDEF;
  r.user2 = 0x12AB;
  r.user3 = 0xBEEF;
  r.user4 = 0x0001;
  r.user5 = 0x0F;
  r.user6 = 0xA0;
  r.user7 = 0x00;
  // 0x96 is 1001 0110, so the buttons for bits 1, 2, 4 and 7 must be selected.
  r.flags = 0x96;
  store_block_record(3, r);
  const std::vector<uint8_t> before = table();

  run({[](DIALOG* d) {
    EXPECT_EQ(title(d), "Please edit your block structure 0003");
    // Fields 0 and 1 show eight digits, 2 and 3 four, and 4 to 6 two, padded with zeros: user2 =
    // 0x12AB appears as 000012AB.
    const char* fields[] = {"89ABCDEF", "000012AB", "BEEF", "0001", "0F", "A0", "00"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(field_text(d, k), fields[k]) << "field " << k;
    for (int bit = 0; bit < 8; ++bit)
      EXPECT_EQ((d[kFirstFlag + bit].flags & D_SELECTED) != 0, ((0x96 >> bit) & 1) != 0) << bit;
    // The 320 x 200 layout at the centre of 640 x 480, the preview centred
    // in its 128 x 128 frame.
    EXPECT_EQ(d[0].x, 160);
    // The y shift is (480 - 200) / 2 = 140, as the x shift is (640 - 320) / 2 = 160. The positions
    // below add these to their places in the small layout.
    EXPECT_EQ(d[0].y, 140);
    EXPECT_EQ(d[object(d, "&Done")].x, 256 + 160);
    // Works out as 52 + 12 + 160 = 224, and the y below as 58 + 20 + 140 = 218.
    EXPECT_EQ(d[kPreview].x, (128 - 24) / 2 + 12 + 160);
    EXPECT_EQ(d[kPreview].y, (128 - 12) / 2 + 20 + 140);
    EXPECT_EQ(d[kPreview].w, 24);
    EXPECT_EQ(d[kPreview].h, 12);
    EXPECT_NE(d[kPreview].dp, nullptr);
    return object(d, "&Done");
  }});
  EXPECT_TRUE(table() == before);
  EXPECT_EQ(project.current_block, 3);
}

TEST_F(BlockProperties, KeysTypedBeforeTheDialogAreNotItsInput) {
  // "2" opened the block editor and "n" made the block: neither may reach
  // the dialog, where "2" is FG&2's shortcut.
  simulate_keypress('2');
  simulate_keypress('n');
  // Starts true so that the test fails if the answer never runs.
  bool typed_ahead = true;
  run({[&](DIALOG*) {
    typed_ahead = keypressed();
    return -1;
  }});
  EXPECT_FALSE(typed_ahead);
}

TEST_F(BlockProperties, HexFieldsAreStoredOrRefusedWholeAndReopenAsStored) {
  struct Case {
    int field;
    const char* typed;
    std::optional<uint32_t> value;  // nullopt: refused
    const char* reopened;
  };
  // Covers both letter cases, short and empty input, and three kinds of refusal: a letter past F,
  // a leading space and a 0x prefix.
  const Case cases[] = {
      {0, "89ABCDEF", 0x89ABCDEF, "89ABCDEF"},
      {0, "89abcdef", 0x89ABCDEF, "89ABCDEF"},
      {0, "1F", 0x1F, "0000001F"},  // short input is the number its digits spell
      {1, "", 0, "00000000"},
      {2, "c0De", 0xC0DE, "C0DE"},
      {4, "f", 0x0F, "0F"},
      {6, "FF", 0xFF, "FF"},
      {3, "12G4", std::nullopt, "0000"},
      {5, " 1", std::nullopt, "00"},
      {1, "0x12", std::nullopt, "00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " \"" + c.typed + "\"");
    use(8, 320, 200);
    BlockRecord r = block_record(3);
    r.user1 = 0x100;
    r.user2 = r.user3 = r.user4 = r.user5 = r.user6 = r.user7 = 0;
    r.flags = 0x21;
    store_block_record(3, r);
    // use() leaves earlier alerts in the log, and the checks below count those of this case alone.
    harness.alerts.clear();
    const std::vector<uint8_t> before = table();

    std::vector<harness::DialogAnswer> answers = {[&](DIALOG* d) {
      harness::type_into(d[kFirstField + c.field], c.typed);
      // A valid neighbour shows that a refusal keeps back good fields too. Field 6 is skipped when
      // it is the one under test, or this would overwrite its text.
      if (c.field != 6) harness::type_into(d[kFirstField + 6], "7E");  // a valid neighbour
      // Adds bit 7 to the starting flags: 0x21 | 0x80 = 0xA1, the value expected after a
      // successful store.
      d[kFirstFlag + 7].flags |= D_SELECTED;
      return object(d, "&Done");
    }};
    if (!c.value) {
      harness.answer_alert(1);
      // After the alert the dialog opens again, so a refused case needs a second answer. Its Done
      // finds the stored text in the fields and is accepted.
      answers.push_back([&](DIALOG* d) {
        // The whole record stayed as it was, so it reopens as stored.
        EXPECT_EQ(field_text(d, c.field), c.reopened);
        EXPECT_EQ(field_text(d, 6), "00");
        EXPECT_EQ(d[kFirstFlag + 7].flags & D_SELECTED, 0);
        return object(d, "&Done");
      });
    }
    run(std::move(answers));

    if (c.value) {
      EXPECT_TRUE(harness.alerts.empty());
      const BlockRecord s = block_record(3);
      // Listed in field order, so the field number doubles as the index.
      const uint32_t stored[] = {s.user1, s.user2, s.user3, s.user4, s.user5, s.user6, s.user7};
      EXPECT_EQ(stored[c.field], *c.value);
      if (c.field != 6) {
        EXPECT_EQ(s.user7, 0x7E);
      }
      EXPECT_EQ(s.flags, 0xA1);
      EXPECT_EQ(reopened_field(c.field), c.reopened);
    } else {
      // ASSERT stops the test here, since alerts[0] below must not be read from an empty log.
      ASSERT_EQ(harness.alerts.size(), 1u);
      EXPECT_EQ(harness.alerts[0], non_hex);
      EXPECT_TRUE(table() == before);
    }
  }
}

TEST_F(BlockProperties, EveryFlagButtonIsStoredInItsBit) {
  struct Case {
    uint8_t flags, clicked, stored;
  };
  // Clicking toggles, so the result is flags XOR clicked: 0xFF with 0x81 clicked gives 0x7E. The
  // last row clicks nothing and must keep 0x5A.
  const Case cases[] = {
      {0x00, 0xA5, 0xA5}, {0xFF, 0x81, 0x7E}, {0x0F, 0xFF, 0xF0}, {0x5A, 0, 0x5A}};
  for (const Case& c : cases) {
    BlockRecord r = block_record(3);
    r.flags = c.flags;
    store_block_record(3, r);
    run({[&](DIALOG* d) {
      for (int bit = 0; bit < 8; ++bit)
        if (c.clicked & (1 << bit)) d[kFirstFlag + bit].flags ^= D_SELECTED;
      return object(d, "&Done");
    }});
    EXPECT_EQ(block_record(3).flags, c.stored) << "from " << int(c.flags);
  }
}

TEST_F(BlockProperties, EscLeavesWithoutStoringAndWaitsForTheKeysRelease) {
  const std::vector<uint8_t> before = table();
  run({[](DIALOG* d) {
    harness::type_into(d[kFirstField], "DEADBEEF");
    d[kFirstFlag].flags |= D_SELECTED;
    return -1;
  }});
  EXPECT_TRUE(table() == before);

  // ESC still held when the dialog returns: the block editor must not see it.
  harness.key_up(KEY_ESC);
  run({[](DIALOG* d) {
    harness::type_into(d[kFirstField], "DEADBEEF");
    // The key goes down inside the answer, just before the dialog closes. The release is the step
    // queued above, so a cleared key and no steps left show that the code waited for it.
    key[KEY_ESC] = 1;
    return -1;
  }});
  EXPECT_TRUE(table() == before);
  EXPECT_EQ(key[KEY_ESC], 0);
  EXPECT_EQ(harness.steps_left(), 0u);
}

TEST_F(BlockProperties, StepButtonsStoreAndMoveExceptAtTheEnds) {
  struct Case {
    int from;
    const char* button;
    int to;
    bool stored;
  };
  // At either end the button neither moves nor stores: the typed text is dropped and the dialog
  // opens again on the same block.
  const Case cases[] = {{3, "<", 2, true},
                        {3, ">", 4, true},
                        {0, "<", 0, false},
                        {kBlocks - 1, ">", kBlocks - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
    use(8, 320, 200);
    project.current_block = static_cast<int16_t>(c.from);
    std::string reopened_title, reopened_user1;
    run({[&](DIALOG* d) {
           harness::type_into(d[kFirstField], "ABCD");
           return object(d, c.button);
         },
         [&](DIALOG* d) {
           reopened_title = title(d);
           reopened_user1 = field_text(d, 0);
           return -1;
         }});
    EXPECT_EQ(project.current_block, c.to);
    EXPECT_EQ(block_record(c.from).user1, c.stored ? 0xABCDu : 0x100u + c.from);
    EXPECT_EQ(reopened_title, "Please edit your block structure 000" + std::to_string(c.to));
    // User1 of block k is 0x100 + k. For k below 10 the decimal digits of 100 + k read the same as
    // that hex number, so block 2 gives "00000102".
    EXPECT_EQ(reopened_user1,
              c.to == c.from && c.stored ? "0000ABCD" : "00000" + std::to_string(100 + c.to));
  }
  // A refused field neither stores nor moves.
  use(8, 320, 200);
  harness.alerts.clear();
  harness.answer_alert(1);
  // The second answer is for the dialog that comes back after the alert, still on block 3.
  run({[](DIALOG* d) {
         harness::type_into(d[kFirstField], "XYZ");
         return object(d, ">");
       },
       [](DIALOG*) { return -1; }});
  EXPECT_EQ(project.current_block, 3);
  EXPECT_EQ(block_record(3).user1, 0x103u);
  EXPECT_EQ(harness.alerts.size(), 1u);
}

// Centre of cell c of the full-screen graphic strip (20 columns of 16).
harness::Point graphic_cell(int c) { return {c % 20 * 16 + 8, c / 20 * 16 + 8}; }

TEST_F(BlockProperties, GraphicPickerSetsOneOffsetAndDropsWhatWasTyped) {
  using Script = std::function<void(harness::ScriptedBackend&)>;
  // The inner lambda copies the cells because it runs later, when the parameter is gone.
  auto pick = [](std::vector<int> cells) -> Script {
    return [cells](harness::ScriptedBackend& h) {
      for (int c : cells) h.click(graphic_cell(c).x, graphic_cell(c).y);
    };
  };
  struct Case {
    const char* what;
    const char* button;
    Script clicks;
    int bg, fg1, fg2, fg3;  // graphic numbers afterwards
    int preview_colour;     // of the preview's pixels afterwards
  };
  // Block 3 starts as background 1, foregrounds 4, 5 and 6, drawn over each
  // other whole, so the preview shows the last foreground drawn.
  const Case cases[] = {
      {"background", "&BG", pick({2}), 2, 4, 5, 6, 40 + 6},
      {"graphic 0 removes a foreground", "FG&3", pick({0}), 1, 4, 5, 0, 40 + 5},
      {"foreground 1", "FG&1", pick({7}), 1, 7, 5, 6, 40 + 6},
      {"foreground 2", "FG&2", pick({3}), 1, 4, 3, 6, 40 + 6},
      {"after the end marker the picker comes back", "&BG", pick({8, 12, 5}), 5, 4, 5, 6, 40 + 6},
      {"the right button cancels", "FG&1",
       [](harness::ScriptedBackend& h) { h.click(100, 100, 2); }, 1, 4, 5, 6, 40 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(8, 320, 200);
    BlockRecord r = block_record(3);
    r.fg1_offset = 4 * graphic_size();
    r.fg2_offset = 5 * graphic_size();
    r.fg3_offset = 6 * graphic_size();
    store_block_record(3, r);
    // Clicks are queued before the run because the picker opens inside it. With graphics 0 to 7 in
    // the strip, cell 8 is the end marker and cell 12 lies past it, so that case needs its third
    // click, on cell 5, to choose a graphic.
    c.clicks(harness);
    std::string reopened;
    int preview = -1;
    run({[&](DIALOG* d) {
           harness::type_into(d[kFirstField], "FFFFFFFF");
           return object(d, c.button);
         },
         [&](DIALOG* d) {
           reopened = field_text(d, 0);
           // Each graphic is one solid colour, so one pixel tells which was drawn last: 46 for
           // graphic 6, or 45 once foreground 3 is removed.
           preview = getpixel(static_cast<BITMAP*>(d[kPreview].dp), 5, 5);
           return -1;
         }});
    // No steps left means the picker took every queued click, including those that chose nothing.
    EXPECT_EQ(harness.steps_left(), 0u);
    const BlockRecord s = block_record(3);
    const int g = graphic_size();
    EXPECT_EQ(s.bg_offset, c.bg * g);
    EXPECT_EQ(s.fg1_offset, c.fg1 * g);
    EXPECT_EQ(s.fg2_offset, c.fg2 * g);
    EXPECT_EQ(s.fg3_offset, c.fg3 * g);
    EXPECT_EQ(s.user1, 0x103u) << "typed text is not stored by a pick";
    EXPECT_EQ(reopened, "00000103");
    EXPECT_EQ(preview, c.preview_colour);
  }
}

TEST_F(BlockProperties, PickerShowsTheGraphicStripFromItsPosition) {
  project.graphic_strip_first = 3;
  // The checks sit before the click so that they run while the strip is on screen.
  harness.mouse_up()
      .at_poll([this] {
        EXPECT_TRUE(harness.area_is(16, 0, 16, 16, 40 + 3)) << "graphic 3 after the < marker";
        // The marker takes cell 0, so cell c shows graphic 3 + c - 1: cell 5 shows graphic 7, and
        // the click on cell 2 picks graphic 4.
        EXPECT_TRUE(harness.area_is(16 * 5, 0, 16, 16, 40 + 7));
        EXPECT_TRUE(harness.area_is(0, 16, 320, 168, 0)) << "the rest is cleared";
      })
      .click(graphic_cell(2).x, graphic_cell(2).y);
  run({[](DIALOG* d) { return object(d, "&BG"); }, [](DIALOG*) { return -1; }});
  EXPECT_EQ(block_record(3).bg_offset, 4 * graphic_size());
}

TEST_F(BlockProperties, WithoutAPreviewBitmapTheDialogStillEdits) {
  // No bitmap can be made at a colour depth Allegro does not know.
  set_color_depth(0);
  run({[](DIALOG* d) {
    EXPECT_TRUE(d[kPreview].flags & D_HIDDEN);
    harness::type_into(d[kFirstField], "77");
    return object(d, "&Done");
  }});
  // Allegro's colour depth is global, so it is put back to that of the 8-bit screen.
  set_color_depth(8);
  EXPECT_EQ(block_record(3).user1, 0x77u);
}

// --- the preview's transparency at every depth -----------------------------------

struct Rgb {
  int r, g, b;
};

// A pixel as the graphics store holds it at a depth.
std::vector<uint8_t> stored_pixel(int depth, Rgb c) {
  switch (depth) {
    case 15: {
      // Five bits each, stored high byte first: {200, 40, 16} gives 25 << 10 | 5 << 5 | 2 =
      // 0x64A2, bytes 64 A2.
      const int v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    }
    case 16: {
      // Green keeps six bits here, so the same colour gives 25 << 11 | 10 << 5 | 2 = 0xC942.
      const int v = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    }
    case 24:
      return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
    default:
      return {0, static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
  }
}

// SetUp still builds the 8-bit project first; the test then calls use() again with its depth.
class PreviewTransparency : public BlockProperties, public ::testing::WithParamInterface<int> {};

TEST_P(PreviewTransparency, ForegroundsLeaveOutTheTransparentColourOnly) {
  const int depth = GetParam();
  use(depth, 320, 200);
  const int bpp = bytes_per_pixel(depth);
  // Colours whose low bits survive every depth's storage.
  const Rgb background{200, 40, 16}, left{8, 160, 248}, top{128, 128, 0}, other{96, 32, 64};
  // Allegro's transparent colour above 8 bits, where index 0 has that role instead.
  const Rgb pink{255, 0, 255};
  auto paint = [&](int graphic, auto colour_at) {
    uint8_t* p = project.graphics.get() + graphic * graphic_size();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x, p += bpp) {
        const Rgb c = colour_at(x, y);
        if (depth == 8)
          *p = static_cast<uint8_t>(c.r);  // an index: r carries it
        else
          std::memcpy(p, stored_pixel(depth, c).data(), bpp);
      }
  };
  const bool indexed = depth == 8;
  const Rgb clear = indexed ? Rgb{0, 0, 0} : pink;
  auto as_index = [&](Rgb c, int index) { return indexed ? Rgb{index, 0, 0} : c; };
  // Graphic 0 is opaque: drawing a "none" foreground would show it.
  paint(0, [&](int, int) { return as_index(other, 77); });
  paint(1, [&](int, int) { return as_index(background, 50); });
  paint(2, [&](int x, int) { return x < 8 ? as_index(left, 51) : clear; });
  // Covers the top row alone, so the layers beneath must show through in the other 15 rows.
  paint(3, [&](int, int y) { return y == 0 ? as_index(top, 52) : clear; });
  BlockRecord r{};
  r.bg_offset = graphic_size();
  r.fg1_offset = 2 * graphic_size();
  r.fg3_offset = 3 * graphic_size();
  store_block_record(3, r);

  // getpixel returns the bare index at 8 bits and a packed colour otherwise, which makecol builds
  // for the current depth.
  auto colour = [&](Rgb c, int index) { return indexed ? index : makecol(c.r, c.g, c.b); };
  run({[&](DIALOG* d) {
    BITMAP* preview = static_cast<BITMAP*>(d[kPreview].dp);
    EXPECT_EQ(bitmap_color_depth(preview), depth);
    EXPECT_EQ(getpixel(preview, 3, 8), colour(left, 51));
    EXPECT_EQ(getpixel(preview, 12, 8), colour(background, 50)) << "fg1's transparent half";
    EXPECT_EQ(getpixel(preview, 12, 0), colour(top, 52));
    EXPECT_EQ(getpixel(preview, 15, 15), colour(background, 50)) << "no foreground 2 drawn";
    return -1;
  }});
}

TEST_F(BlockProperties, EightBitForegroundsStayTransparentOnATrueColourScreen) {
  // The screen mode fell back to 16 bits for an 8-bit project, whose
  // palette gives every index its own colour.
  harness.use_screen(320, 200, 16);
  PALETTE pal;
  for (int i = 0; i < 256; ++i)
    pal[i] = RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(63 - i / 4),
                 static_cast<unsigned char>(i % 64), 0};
  // Sets the table Allegro uses to convert indexed pixels. It is global, so unselect_palette()
  // must restore it at the end.
  select_palette(pal);
  uint8_t* fg = project.graphics.get() + 2 * graphic_size();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) fg[y * 16 + x] = x < 8 ? 51 : 0;
  BlockRecord r{};
  r.bg_offset = graphic_size();
  r.fg1_offset = 2 * graphic_size();
  store_block_record(3, r);
  // What the two graphics look like on this screen, drawn alone.
  BitmapPtr alone(create_bitmap(32, 16));
  // The graphics go side by side, the background at x 0 to 15 and the foreground at 16 to 31, to
  // give the expected colours after conversion.
  draw_graphic(graphic_size(), alone.get(), 0, 0);
  draw_graphic(2 * graphic_size(), alone.get(), 16, 0);
  const int background = getpixel(alone.get(), 12, 8),
            foreground = getpixel(alone.get(), 16 + 3, 8);
  // If index 0 looked like the background here, the last check on the preview would pass even with
  // the foreground drawn opaque.
  ASSERT_NE(background, getpixel(alone.get(), 16 + 12, 8)) << "index 0 must look different";
  run({[&](DIALOG* d) {
    BITMAP* preview = static_cast<BITMAP*>(d[kPreview].dp);
    EXPECT_EQ(bitmap_color_depth(preview), 16);
    EXPECT_EQ(getpixel(preview, 3, 8), foreground);
    EXPECT_EQ(getpixel(preview, 12, 8), background) << "index 0 of the foreground left out";
    return -1;
  }});
  unselect_palette();
}

INSTANTIATE_TEST_SUITE_P(Depths, PreviewTransparency, ::testing::Values(8, 15, 16, 24, 32));

}  // namespace
