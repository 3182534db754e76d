// The author dialog: who made the map and three lines about the project,
// edited in place in the project's AuthorInfo (there is no cancel).
#pragma once

// Opened with the i key: waits for its release, so that the i is not typed
// into the first field, and returns when Done or ESC closes the dialog.
void edit_author_info();
