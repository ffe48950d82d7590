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
// The most of the file that is read: the most rows with links of a few hundred bytes take about
// 50 MB, so this leaves room for long ones.
inline constexpr qsizetype kMaxFavouritesFileBytes = 160LL * 1024 * 1024;

// "scgq.ini" in `directory`.
QString FavouritesPath(const QString& directory);

// Appends the rows the file holds to the list, after giving the list at least as many columns as
// the file names and the file's column widths and titles. The rows are the sections "0" to
// "Rows" - 1, in the order of their numbers, a missing section giving a row of empty texts; the
// count stops at the highest section present, so a count beyond the sections adds no empty rows
// at the end. Columns are bounded as above, rows to the first kMaxFavouriteRows.
// False when the file could not be read whole (there but unreadable, longer than
// kMaxFavouritesFileBytes, or holding more rows than that bound): saving the list over it would
// then lose favourites, and SaveFavourites must not be called on it.
bool LoadFavourites(FavouritesList& list, const QString& path);

// Writes the list into the file, key by key in place, keeping everything else the file holds
// (row sections beyond the saved rows included), as one complete new file, in time linear in the
// file's size. False when it could not be written, the file then unchanged.
bool SaveFavourites(const FavouritesList& list, const QString& path);

// True when a save at `path` can replace the file: the folder takes a new file and an existing
// file may be replaced. Creates nothing that stays.
bool FavouritesFileWritable(const QString& path);

}  // namespace lumora
