// The export dialog and what it writes: the ticks it keeps between exports,
// which files each choice writes under the generic name, when the single
// warning is shown, and the picture sheet as another program reads it back.
#include "mapedit/export_dialog.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

using harness::alert_call;
using harness::AlertCall;

// Objects of the dialog the answers work on.
constexpr int kFirstCheckBox = 9;  // kCma, kAbd, kGfx, kMar, kTga
constexpr int kPerRowField = 14;
constexpr int kExport = 15;
constexpr int kCancel = 16;

enum Box { kCma, kAbd, kGfx, kMar, kTga };

// An answer that leaves exactly these boxes ticked, types the "Blocks per
// row" text and closes the dialog with `closing`.
harness::DialogAnswer answer(std::initializer_list<Box> ticks, const char* per_row,
                             int closing = kExport) {
  const std::vector<Box> boxes(ticks);
  const std::string text(per_row);
  return [boxes, text, closing](DIALOG* d) {
    for (int b = 0; b < 5; ++b) d[kFirstCheckBox + b].flags &= ~D_SELECTED;
    for (Box b : boxes) d[kFirstCheckBox + b].flags |= D_SELECTED;
    harness::type_into(d[kPerRowField], text.c_str());
    return closing;
  };
}

const AlertCall kWarning =
    alert_call("WARNING: Not everything exported", nullptr, nullptr, "&OK", nullptr, 'o', 0);

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// A kTga file as netpbm's tgatoppm reads it.
Picture read_tga(const fs::path& tga) {
  const fs::path ppm = fs::path(tga).replace_extension(".ppm");
  const std::string command =
      "tgatoppm '" + tga.string() + "' > '" + ppm.string() + "' 2>/dev/null";
  Picture p;
  if (std::system(command.c_str()) != 0) return p;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> p.w >> p.h >> max;
  in.get();
  if (magic != "P6" || max != 255) return Picture{};
  std::vector<unsigned char> bytes(static_cast<size_t>(p.w) * p.h * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (size_t i = 0; i + 2 < bytes.size(); i += 3)
    p.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return p;
}

class ExportDialog : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    char pattern[] = "/tmp/zorwick_export_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    use(8, 3);
    // Leave the ticks of an earlier test behind: each test starts clear.
    harness.answer_dialog(answer({}, "20", kCancel));
    export_project();
    harness.dialogs.clear();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    fs::remove_all(dir_);
  }

  // A small open project of 8 x 8 blocks at this depth with `graphics`
  // graphics, on a 320 x 200 screen of the same depth.
  void use(int depth, int graphics) {
    harness.use_screen(320, 200, depth);
    project.screen_width = 320;
    project.screen_height = 200;
    project.block_width = project.block_height = 8;
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = static_cast<int16_t>(graphics);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 2;
    // A new project's colour map: black, with a white last entry.
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    std::fill_n(project.colour_map.get() + kColourMapSize - 3, 3, uint8_t{255});
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
    project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
    project.anim_area[kAnimTopSlot] = kAnimEndMarker;
    project.map_width = 16;
    project.map_height = 8;
    project.layers[0] = std::make_unique<int16_t[]>(16 * 8);
    project.current_layer = 0;
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(ExportDialog, TicksAreKeptForTheNextExportAndBlocksPerRowStartsAt20) {
  harness.answer_dialog(answer({kCma, kMar}, "7", kCancel));
  std::vector<bool> ticked;
  std::string per_row;
  harness.answer_dialog([&](DIALOG* d) {
    for (int b = 0; b < 5; ++b) ticked.push_back((d[kFirstCheckBox + b].flags & D_SELECTED) != 0);
    per_row = static_cast<const char*>(d[kPerRowField].dp);
    return -1;  // ESC
  });
  export_project();
  export_project();
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(per_row, "20");
  EXPECT_TRUE(harness.file_selects.empty());
  EXPECT_TRUE(harness.alerts.empty());
}

TEST_F(ExportDialog, ShowsCentredBlackOnWhiteWithNothingFocused) {
  harness.use_screen(640, 480, 8);
  project.screen_width = 640;
  project.screen_height = 480;
  std::vector<DIALOG> shown;
  harness.answer_dialog([&](DIALOG* d) {
    shown.assign(d, d + harness::dialog_size(d));
    return kCancel;
  });
  export_project();
  ASSERT_EQ(shown.size(), 17u);
  EXPECT_EQ(harness.dialogs.at(0).focus, -1);
  EXPECT_EQ(harness.dialogs[0].texts[kExport], "&Export");
  EXPECT_EQ(harness.dialogs[0].texts[kCancel], "&Cancel");
  for (const DIALOG& o : shown) {
    EXPECT_EQ(o.fg, makecol(0, 0, 0));
    EXPECT_EQ(o.bg, makecol(255, 255, 255));
  }
  EXPECT_EQ(shown[0].x, 160);  // the frame's corner, moved by 640 / 2 - 160 and 480 / 2 - 100
  EXPECT_EQ(shown[0].y, 140);
  EXPECT_EQ(shown[kExport].x, 176);
  EXPECT_EQ(shown[kExport].y, 300);
  EXPECT_EQ(shown[kExport].key, 'e');
  EXPECT_EQ(shown[kCancel].key, 'c');
  EXPECT_TRUE(shown[kExport].flags & D_EXIT);
  for (int b = 0; b < 5; ++b) EXPECT_FALSE(shown[kFirstCheckBox + b].flags & D_EXIT) << b;
  EXPECT_EQ(shown[kPerRowField].dp, project.edit_map_width);
  EXPECT_EQ(shown[kPerRowField].d1, 4);
}

struct ExportCase {
  const char* name;
  std::vector<Box> ticks;
  const char* per_row;
  std::string chosen;  // relative to the test's folder; empty: the selector is cancelled
  std::function<void()> damage;
  std::set<std::string> written;
  bool warned;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const std::string kTooLong = "TOO_LONG";  // replaced by a path one character too long

const ExportCase kExportCases[] = {
    {"only CMA as level1.map", {kCma}, "20", "level1.map", nullptr, {"level1.CMA"}, false},
    {"all five",
     {kCma, kAbd, kGfx, kMar, kTga},
     "20",
     "lvl",
     nullptr,
     {"lvl.CMA", "lvl.ABD", "lvl.GFX", "lvl.MAR", "lvl.TGA"},
     false},
    {"nothing ticked writes nothing quietly", {}, "20", "x", nullptr, {}, false},
    {"cancelled file selector", {kCma, kTga}, "20", "", nullptr, {}, false},
    {"blocks per row 0 leaves out the sheet", {kCma, kTga}, "0", "x", nullptr, {"x.CMA"}, true},
    {"blocks per row not a number", {kTga}, "2x", "x", nullptr, {}, true},
    {"blocks per row empty", {kGfx, kTga}, "", "x", nullptr, {"x.GFX"}, true},
    {"no colour map", {kCma, kGfx}, "20", "x", [] { project.colour_map.reset(); }, {"x.GFX"}, true},
    {"a folder that does not exist", {kCma, kTga}, "20", "missing/x", nullptr, {}, true},
    {"a name too long for the extension", {kCma, kTga}, "20", kTooLong, nullptr, {}, true},
    {"a sheet wider than a TGA can state",
     {kCma, kTga},
     "9999",
     "wide",
     nullptr,
     {"wide.CMA"},
     true},
};

class ExportCases : public ExportDialog, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportCases, WriteTheTickedFilesAndWarnOnceWhenOneIsMissing) {
  const ExportCase& c = GetParam();
  if (c.damage) c.damage();
  harness.answer_dialog([&c](DIALOG* d) {
    for (int b = 0; b < 5; ++b) d[kFirstCheckBox + b].flags &= ~D_SELECTED;
    for (Box b : c.ticks) d[kFirstCheckBox + b].flags |= D_SELECTED;
    harness::type_into(d[kPerRowField], c.per_row);
    return kExport;
  });
  std::string chosen = path(c.chosen);
  // 252 characters without a full stop: with ".CMA" and the zero, 257 bytes.
  if (c.chosen == kTooLong) chosen = path(std::string(252 - dir_.string().size() - 1, 'n'));
  if (c.chosen.empty())
    harness.cancel_file_select();
  else
    harness.answer_file_select(chosen);
  if (c.warned) harness.answer_alert(1);
  export_project();

  ASSERT_EQ(harness.file_selects.size(), 1u);
  EXPECT_EQ(harness.file_selects[0].message, "Type generic name for export:");
  EXPECT_EQ(harness.file_selects[0].path, "");
  EXPECT_EQ(harness.file_selects[0].ext, "");
  EXPECT_EQ(harness.file_selects[0].size, kExportNameSize);
  EXPECT_EQ(files(), c.written);
  EXPECT_EQ(harness.alerts, c.warned ? std::vector<AlertCall>{kWarning} : std::vector<AlertCall>{});
}

INSTANTIATE_TEST_SUITE_P(Export, ExportCases, ::testing::ValuesIn(kExportCases),
                         harness::case_name);

// The map editor redraws its screen after the dialog (tests/mapedit/map_editor_test.cpp).
TEST_F(ExportDialog, CancelAsksForNoNameAndWritesNothing) {
  harness.answer_dialog(answer({kCma, kAbd, kGfx, kMar, kTga}, "20", kCancel));
  export_project();
  EXPECT_TRUE(harness.file_selects.empty());
  EXPECT_TRUE(harness.alerts.empty());
  EXPECT_TRUE(files().empty());
}

// The sheet, read back by another program: every graphic at its place,
// 20 to a row, the rest black. Graphic n is one colour with a white top-left
// pixel, so that a sheet turned upside down or shifted cannot pass.
struct SheetCase {
  const char* name;
  int depth;
  int graphics;
  int rows;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

const SheetCase kSheetCases[] = {
    {"45 graphics at depth 32", 32, 45, 3},
    {"40 graphics at depth 32 keep an empty last row", 32, 40, 3},
    {"45 graphics at depth 8", 8, 45, 3},
    {"40 graphics at depth 8", 8, 40, 3},
    {"39 graphics at depth 8", 8, 39, 2},
};

class SheetCases : public ExportDialog, public ::testing::WithParamInterface<SheetCase> {
 protected:
  // The colour graphic n shows, as it comes back from the file.
  Rgb colour_of(int n) const {
    if (GetParam().depth == 32) return {n * 5, 200 - n * 4, 7 + n};
    // Index n + 1; palette entry k holds components k % 4, k / 4 % 4 and
    // k / 16, times 21: steps that 6-bit palette values map onto exactly.
    const int k = n + 1;
    return {k % 4 * 85, k / 4 % 4 * 85, k / 16 * 85};
  }

  void paint_graphics() {
    const int depth = GetParam().depth;
    if (depth == 8) {
      PALETTE pal{};
      for (int k = 0; k < 64; ++k)
        pal[k] =
            RGB{static_cast<unsigned char>(k % 4 * 21), static_cast<unsigned char>(k / 4 % 4 * 21),
                static_cast<unsigned char>(k / 16 * 21), 0};
      pal[200] = RGB{63, 63, 63, 0};
      set_palette(pal);
    }
    const int size = graphic_size();
    for (int n = 0; n < GetParam().graphics; ++n) {
      uint8_t* p = project.graphics.get() + n * size;
      for (int i = 0; i < 64; ++i) {
        if (depth == 8) {
          p[i] = static_cast<uint8_t>(i == 0 ? 200 : n + 1);
        } else {
          const Rgb c = i == 0 ? Rgb{255, 255, 255} : colour_of(n);
          p[4 * i] = 0;
          p[4 * i + 1] = static_cast<uint8_t>(c.r);
          p[4 * i + 2] = static_cast<uint8_t>(c.g);
          p[4 * i + 3] = static_cast<uint8_t>(c.b);
        }
      }
    }
  }
};

TEST_P(SheetCases, TgatoppmSeesEveryGraphicAtItsPlace) {
  const SheetCase& c = GetParam();
  use(c.depth, c.graphics);
  paint_graphics();
  harness.answer_dialog(answer({kTga}, "20"));
  harness.answer_file_select(path("sheet.map"));
  export_project();
  EXPECT_TRUE(harness.alerts.empty());

  const Picture sheet = read_tga(dir_ / "sheet.TGA");
  ASSERT_EQ(sheet.w, 20 * 8);
  ASSERT_EQ(sheet.h, c.rows * 8);
  for (int y = 0; y < sheet.h; ++y)
    for (int x = 0; x < sheet.w; ++x) {
      const int n = y / 8 * 20 + x / 8;
      Rgb expected{0, 0, 0};
      if (n < c.graphics) expected = x % 8 == 0 && y % 8 == 0 ? Rgb{255, 255, 255} : colour_of(n);
      ASSERT_EQ(sheet.at(x, y), expected) << "pixel (" << x << ", " << y << ") of graphic " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Export, SheetCases, ::testing::ValuesIn(kSheetCases), harness::case_name);

}  // namespace
