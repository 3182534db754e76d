// Graphics import as the block editor starts it: the file selector, the two
// questions that choose the mode, the progress box, and the block editor's
// screen drawn again afterwards.
#pragma once

// Asks for a BMP, PCX, TGA, LBM or PNG picture and cuts it into block graphics
// added to the store (optionally one new block structure each), taking over
// its palette at depth 8. A cancelled choice or a file that cannot be loaded
// changes nothing; the block editor's screen is redrawn in every case.
void import_graphics();
