#pragma once
// The favourites file scgq.ini: sections "Rect" (rows and columns), "Setting" (the list's display
// settings, written and never read), "Cols" (each column's width and title) and one section per
// row, named by its 0-based index, with the row's cells under the keys "0" to "7". Text in the
// program's code page. Window thread.

#include <QString>

#include "text/Text.h"

namespace lumora {

class FavouritesList;

// A damaged file cannot make the list take more than this many rows or columns.
inline constexpr int kMaxFavouriteRows = 100000;
inline constexpr int kMaxFavouriteColumns = 64;

// "scgq.ini" in `directory`.
QString FavouritesPath(const QString& directory);

// Appends the rows the file holds to the list, after giving the list at least as many columns as
// the file names and the file's column widths and titles. Rows and columns are bounded as above;
// a row section missing from the file gives a row of empty texts.
void LoadFavourites(FavouritesList& list, const QString& path);

// Writes the list into the file, key by key in place, keeping everything else the file holds
// (row sections beyond the saved rows included), as one complete new file. False when it could
// not be written; nothing is reported to the user.
bool SaveFavourites(const FavouritesList& list, const QString& path);

}  // namespace lumora
