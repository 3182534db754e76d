// Telling the user why a file did not open: the alert's lines and the error
// code once told.
#include "project_start/open_map.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "model/project.h"
#include "support/harness.h"

namespace {

class TellFailure : public harness::ScreenTest {};

// Every code the program can leave behind, and one nothing defines.
TEST_F(TellFailure, ShowsTheMessageOfTheCodeOnLinesThatFitTheSmallestScreen) {
  struct Case {
    int16_t code;
    const char* message;
  };
  const Case cases[] = {
      {kErrBadMap, "Couldn't load map file (missing, corrupt or not a map file?)"},
      {kErrTooNew, "Map file too new, get a newer version of this editor"},
      {kErrNoMemory, "Out of memory!"},
      {kErrOpen, "Can't open file, invalid filename?"},
      {kErrSave, "Couldn't save map file (out of disk space, or empty map?)"},
      {kErrorCodes, "Unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    harness.alerts.clear();
    project.error_code = c.code;
    harness.answer_alert(1);
    tell_failure();

    ASSERT_EQ(harness.alerts.size(), 1u);
    const harness::AlertCall& shown = harness.alerts[0];
    EXPECT_EQ(shown.b1, "&OK");
    EXPECT_EQ(shown.b2, std::nullopt);
    EXPECT_EQ(shown.c1, 'o');
    std::string joined;
    for (const std::optional<std::string>& line : {shown.s1, shown.s2, shown.s3}) {
      if (!line) continue;
      EXPECT_FALSE(line->empty());
      // The alert adds its margins to the widest line; 320 pixels must hold it.
      EXPECT_LE(text_length(font, line->c_str()), 320 - 32) << *line;
      joined += (joined.empty() ? "" : " ") + *line;
    }
    EXPECT_EQ(joined, c.message);
    EXPECT_TRUE(shown.s1.has_value());
    EXPECT_FALSE(shown.s3.has_value() && !shown.s2.has_value()) << "no gap between the lines";
    EXPECT_EQ(project.error_code, kErrNone) << "a failure once told is not reported again";
  }
}

}  // namespace

// Opening a map sets Allegro's dialog colours for the mode it leaves in
// force, whether the file opened or not: the alerts that follow are drawn
// black on white.
class OpenMap : public harness::ScreenTest {};

TEST_F(OpenMap, LeavesTheDialogColoursOfTheModeInForce) {
  struct Case {
    const char* name;
    int loaded;
  };
  for (const Case c : {Case{"opened", 0}, Case{"failed", -1}}) {
    SCOPED_TRACE(c.name);
    harness::fresh_project();
    project.screen_depth = project.map_depth = 16;
    project.screen_width = 320;
    project.screen_height = 200;
    gui_fg_color = gui_mg_color = gui_bg_color = -5;
    const auto load = [&] {
      project.layers[0] = std::make_unique<int16_t[]>(16 * 8);
      project.error_code = c.loaded == 0 ? kErrNone : kErrBadMap;
      return c.loaded;
    };
    EXPECT_EQ(open_map(load), c.loaded);
    EXPECT_EQ(gui_fg_color, makecol(0, 0, 0));
    EXPECT_EQ(gui_mg_color, makecol(127, 127, 127));
    EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
    EXPECT_EQ(project.layers[0] != nullptr, c.loaded == 0) << "what a failed load read is released";
  }
  project.error_code = kErrNone;
}
