// The EXPORT button's screen: a dialog to tick the side files to write and
// to set how many graphics go in one row of the picture sheet, a file
// selector for the one generic name every file is named from, then the
// files themselves.
#pragma once

// Runs the dialog, the file selector and the export. The ticks stay as they
// were left from one export to the next for the rest of the run (all clear
// at start). When a chosen file could not be written the user is warned once
// with "WARNING: Not everything exported". Cancelling the dialog or the file
// selector writes nothing and warns of nothing. What the dialogs leave on
// the screen stays there: the caller redraws its own screen.
void export_project();
