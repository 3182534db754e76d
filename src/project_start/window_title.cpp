/*
 * Builds the window title from the project's file name and unsaved state, and hands it to the
 * platform only when it differs from the last one set.
 */
#include "project_start/window_title.h"

#include <cstring>

#include "model/history.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

std::string shown_title;
bool title_shown = false;

}  // namespace

std::string window_title(std::string_view map_file_name, bool has_file, bool unsaved) {
  std::string_view name = has_file ? map_file_name : std::string_view();
  // "maps/a.fmp" gives "a.fmp"; a name ending in a slash becomes empty and shows as "new map".
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  std::string title = "Zorwick - ";
  title += name.empty() ? std::string_view("new map") : name;
  if (unsaved) title += " *";
  return title;
}

void show_window_title() {
  // strnlen stops at the array's end, even without a terminator.
  const std::string_view name(project.map_file_name,
                              strnlen(project.map_file_name, sizeof project.map_file_name));
  const std::string title = window_title(name, project.has_map_file, history().unsaved_changes());
  if (title_shown && title == shown_title) return;
  platform::set_window_title(title.c_str());
  shown_title = title;
  title_shown = true;
}

void forget_window_title() { title_shown = false; }
