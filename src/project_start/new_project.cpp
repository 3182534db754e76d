#include "project_start/new_project.h"

#include <allegro.h>

#include <array>
#include <cstring>

#include "model/empty_project.h"
#include "draw/view_geometry.h"
#include "model/map_file.h"
#include "model/records.h"
#include "platform/platform.h"
#include "platform/text_mode.h"
#include "project_start/open_map.h"
#include "project_start/screen_mode.h"
#include "ui/dialog_table.h"
#include "ui/gui_colours.h"
#include "ui/ui_draw.h"

namespace {

// --- the map parameter dialog -------------------------------------------------

// The dialog is laid out on a 320 x 200 frame and shown centred on the screen,
// with every text as wide as it is drawn.
constexpr DialogFrame kFrame{320, 200, true};

constexpr int kSizeFieldChars = 4;
using SizeText = std::array<char, kSizeFieldChars + 1>;

// The four edited texts, by the buffer index the dialog table refers to them with.
enum SizeField { kBlockWidth, kBlockHeight, kMapWidth, kMapHeight, kSizeFields };
constexpr const char* kSizePresets[kSizeFields] = {"16", "16", "100", "100"};

constexpr int kOkObject = 5;
constexpr int kCancelObject = 6;

using Kind = DialogKind;

constexpr DialogObject kMapParameterDialog[] = {
    {Kind::kBox, 0, 0, 319, 199, 0, 0, nullptr},
    {Kind::kBox, 252, 30, 54, 11, 0, 0, nullptr},
    {Kind::kBox, 252, 42, 54, 11, 0, 0, nullptr},
    {Kind::kBox, 252, 54, 54, 11, 0, 0, nullptr},
    {Kind::kBox, 252, 66, 54, 11, 0, 0, nullptr},
    {Kind::kButton, 16, 176, 64, 16, 'o', D_EXIT, "&OK"},
    {Kind::kButton, 240, 176, 64, 16, 'c', D_EXIT, "&Cancel"},
    {Kind::kText, 12, 12, 288, 8, 0, 0, "Please define parameters for your map"},
    {Kind::kText, 16, 32, 96, 8, 0, 0, "Block Width (in pixels)"},
    {Kind::kText, 16, 44, 96, 8, 0, 0, "Block Height (in pixels)"},
    {Kind::kText, 16, 56, 96, 8, 0, 0, "Map Width (in blocks)"},
    {Kind::kText, 16, 68, 96, 8, 0, 0, "Map Height (in blocks)"},
    {Kind::kText, 16, 80, 60, 8, 0, 0, "Colour depth = screen depth"},
    {Kind::kEdit, 256, 32, 49, 8, 0, 0, nullptr, kBlockWidth},
    {Kind::kEdit, 256, 44, 49, 8, 0, 0, nullptr, kBlockHeight},
    {Kind::kEdit, 256, 56, 49, 8, 0, 0, nullptr, kMapWidth},
    {Kind::kEdit, 256, 68, 49, 8, 0, 0, nullptr, kMapHeight},
    {Kind::kText, 16, 96, 60, 8, 0, 0, "V1.01 Please read the 'readme.txt'"},
    {Kind::kText, 16, 106, 60, 8, 0, 0, "Get the latest version from:"},
    {Kind::kText, 56, 120, 60, 8, 0, 0, "http://zorwick.example.org/"},
    {Kind::kText, 72, 130, 60, 8, 0, 0, "download/index.html"},
    {Kind::kText, 16, 146, 60, 8, 0, 0, "zorwick@example.org"},
};
static_assert(kMapParameterDialog[kOkObject].key == 'o');
static_assert(kMapParameterDialog[kCancelObject].key == 'c');

// The four texts: the block sizes are the dialog's own, the map sizes are the
// buffers the resize and export dialogs share.
struct SizeTexts {
  SizeText block_width{};
  SizeText block_height{};

  char* field(int f) {
    switch (f) {
      case kBlockWidth:
        return block_width.data();
      case kBlockHeight:
        return block_height.data();
      case kMapWidth:
        return project.edit_map_width;
      default:
        return project.edit_map_height;
    }
  }
};
static_assert(sizeof project.edit_map_width == kSizeFieldChars + 1);
static_assert(sizeof project.edit_map_height == kSizeFieldChars + 1);

// Shows the dialog with every text at its preset; the object that closed it,
// -1 for ESC.
int run_map_parameter_dialog(SizeTexts& texts) {
  for (int f = 0; f < kSizeFields; ++f) std::strcpy(texts.field(f), kSizePresets[f]);

  DialogBuffer buffers[kSizeFields];
  for (int f = 0; f < kSizeFields; ++f) buffers[f] = {texts.field(f), kSizeFieldChars};
  auto dialog = build_dialog(kMapParameterDialog, kFrame, buffers);
  const int closed_by = platform::do_dialog(dialog.data(), -1);
  // Whatever the edit fields did, each text ends inside its buffer.
  for (int f = 0; f < kSizeFields; ++f) texts.field(f)[kSizeFieldChars] = '\0';
  return closed_by;
}

// --- the size checks ------------------------------------------------------------

struct SizeCheck {
  int MapSizes::*size;
  bool too_big;  // false: fails below the limit; true: fails above it
  int limit;
  const char* message;
};

constexpr SizeCheck kSizeChecks[] = {
    {&MapSizes::map_width, false, 16, "Map width too small (min 16)"},
    {&MapSizes::map_height, false, 8, "Map height too small (min 8)"},
    {&MapSizes::block_width, false, 8, "Block width too small (min 8)"},
    {&MapSizes::block_height, false, 8, "Block height too small (min 8)"},
    {&MapSizes::map_width, true, 8000, "Map width too big (max 8000)"},
    {&MapSizes::map_height, true, 8000, "Map height too big (max 8000)"},
    {&MapSizes::block_width, true, 128, "Block width too big (max 128)"},
    {&MapSizes::block_height, true, 128, "Block height too big (max 128)"},
};

// --- the rest of the procedure -----------------------------------------------------

void clear_whole_screen(int colour) {
  if (!screen) return;
  ScreenAcquire hold;
  clear_to_color(screen, colour);
}

void tell(const char* message) {
  platform::alert(message, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

// What the question, the screen-mode choice and the parameter dialog may
// change before the user gives up: the mode and the depth the choice takes,
// and the editor colours that follow the depth.
struct ScreenSettings {
  int16_t screen_depth, map_depth, screen_width, screen_height, panel_height;
  int32_t paper, ink;
};

ScreenSettings current_screen_settings() {
  return {project.screen_depth,  project.map_depth,    project.screen_width,
          project.screen_height, project.panel_height, project.ui_paper_colour,
          project.ui_ink_colour};
}

void restore_screen_settings(const ScreenSettings& s) {
  const bool mode_changed = s.screen_depth != project.screen_depth ||
                            s.screen_width != project.screen_width ||
                            s.screen_height != project.screen_height;
  project.screen_depth = s.screen_depth;
  project.map_depth = s.map_depth;
  project.screen_width = s.screen_width;
  project.screen_height = s.screen_height;
  project.panel_height = s.panel_height;
  if (mode_changed) set_project_screen_mode();
  project.ui_paper_colour = s.paper;
  project.ui_ink_colour = s.ink;
  set_text_mode(project.ui_paper_colour);
  set_gui_colours();
}

// Giving up leaves the project that was open to go on, in the mode and
// colours it had (with none open, the mode stays as chosen). After a load
// that failed, the reader has reset it: nothing is left to go on with.
ProjectStart give_up(const ScreenSettings& before, bool project_gone) {
  if (project_gone) return ProjectStart::kFailed;
  if (project.current_cells()) restore_screen_settings(before);
  return ProjectStart::kGivenUp;
}

}  // namespace

int size_field_value(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return parse_decimal(text);
}

std::vector<const char*> map_size_errors(const MapSizes& sizes) {
  std::vector<const char*> errors;
  for (const SizeCheck& check : kSizeChecks) {
    const int value = sizes.*check.size;
    if (check.too_big ? value > check.limit : value < check.limit) errors.push_back(check.message);
  }
  return errors;
}

void fit_view_to_map() {
  const ViewGeometry view = current_view();
  const int columns = view.columns, rows = view.rows;
  const int last_x = project.map_width - columns > 0 ? project.map_width - columns : 0;
  const int last_y = project.map_height - rows > 0 ? project.map_height - rows : 0;
  if (project.view_x < 0) project.view_x = 0;
  if (project.view_x > last_x) project.view_x = static_cast<int16_t>(last_x);
  if (project.view_y < 0) project.view_y = 0;
  if (project.view_y > last_y) project.view_y = static_cast<int16_t>(last_y);
}

ProjectStart start_project() {
  const ScreenSettings before = current_screen_settings();
  bool project_gone = false;
  set_gui_colours();
  clear_whole_screen(makecol(255, 255, 255));
  for (;;) {
    if (platform::alert("Do you want to start a new", "project, or load an old one?", nullptr,
                        "&NEW", "&LOAD", 'n', 'l') == 2) {
      const MapChoice choice = choose_map_file();
      if (choice == MapChoice::kCancelled) return give_up(before, project_gone);
      // A name refused has been told: the question is asked again.
      if (choice == MapChoice::kRefused) {
        clear_whole_screen(makecol(255, 255, 255));
        continue;
      }
      if (open_map() == 0) return ProjectStart::kMade;
      // A file that is not a map, or one the reader refuses, is told and
      // the question asked again: the program goes on.
      project_gone = true;
      clear_whole_screen(makecol(255, 255, 255));
      tell_failure();
      continue;
    }

    // Cancelled, the selector leaves the mode that is set, whatever it
    // offered: the dialog and the editor are laid out on that one.
    if (!select_screen_mode(true)) use_screen_in_force();
    project.map_depth = project.screen_depth;
    set_ui_colours();

    // Only OK goes on: ESC leaves the dialog as Cancel does, before anything
    // of the open project is touched.
    SizeTexts texts;
    if (run_map_parameter_dialog(texts) != kOkObject) return give_up(before, project_gone);

    // The sizes are checked while the open project is still whole: a
    // mistyped size asks the question again and loses nothing.
    const MapSizes sizes{
        size_field_value(texts.field(kBlockWidth)), size_field_value(texts.field(kBlockHeight)),
        size_field_value(texts.field(kMapWidth)), size_field_value(texts.field(kMapHeight))};
    const std::vector<const char*> errors = map_size_errors(sizes);
    if (!errors.empty()) {
      clear_whole_screen(0);
      for (const char* message : errors) tell(message);
      continue;
    }

    reset_project();
    project.map_depth = project.screen_depth;
    set_ui_colours();
    set_gui_colours();
    clear_whole_screen(0);

    // Stored only now that they are known to fit the fields and the buffers.
    project.block_width = static_cast<int16_t>(sizes.block_width);
    project.block_height = static_cast<int16_t>(sizes.block_height);
    project.map_width = static_cast<int16_t>(sizes.map_width);
    project.map_height = static_cast<int16_t>(sizes.map_height);
    const int made = create_empty_project();
    if (project.colour_map) set_palette(project.palette);
    if (made != 0) return ProjectStart::kFailed;
    fit_view_to_map();
    return ProjectStart::kMade;
  }
}
