/*
 * Reads and writes the favourites list as an INI profile. Section Rect holds the row and column
 * counts, and Cols holds the column widths and titles. Setting holds the list's display settings,
 * and each row is a section named by its number, with one key per column number. Loading appends
 * columns and rows to the list and returns false when the file was not read whole or held more
 * than kMaxFavouriteRows rows. Saving rewrites everything from the list and returns
 * IniProfile::Save's result.
 */
#include "favourites/FavouritesFile.h"

#include <QSaveFile>
#include <algorithm>

#include "favourites/FavouritesList.h"
#include "platform/CodePage.h"
#include "platform/IniProfile.h"
#include "text/WholeNumber.h"

namespace lumora {

namespace {

const Text kRect = "Rect";
const Text kSetting = "Setting";
const Text kCols = "Cols";

Text Flag(bool on) {
    return on ? "1" : "0";
}

int Bounded(const Text& number, int most) {
    // The value is clamped into 0..most; for example, 50 with most 20 becomes 20.
    return std::clamp(LeadingWholeNumber(number), 0, most);
}

// One past the highest row number below `rows` that names a section of the file, 0 when none
// does. A section is found by its name as the number is written, so "01" or "+1" name no row.
// Bounding the count by the sections present keeps a fabricated "Rows" from making empty rows.
int RowsPresent(const IniProfile& file, int rows) {
    int present = 0;
    for (const Text& name : file.SectionNames()) {
        // At most ten characters keeps toLongLong within qint64, and the comparison against rows,
        // an int, keeps the later cast to int in range.
        if (name.isEmpty() || name.size() > 10 || (name.size() > 1 && name.front() == '0'))
            continue;
        const bool digits =
            std::all_of(name.cbegin(), name.cend(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) continue;
        const qint64 number = name.toLongLong();
        // For example, rows 5 with sections "0", "2" and "7": 7 is not below 5, so the result is 3
        // and rows 0 to 2 are read, row 1 included, though it has no section.
        if (number < rows) present = std::max(present, static_cast<int>(number) + 1);
    }
    return present;
}

}  // namespace

QString FavouritesPath(const QString& directory) {
    return directory + QStringLiteral("/scgq.ini");
}

bool LoadFavourites(FavouritesList& list, const QString& path) {
    const IniProfile file(path, kMaxFavouritesFileBytes);
    // Columns are only added; a list with more columns keeps them.
    const int columns = Bounded(file.Read(kRect, "Cols"), kMaxFavouriteColumns);
    while (list.ColumnCount() < columns)
        list.AppendUntitledColumn();
    for (int column = 0; column < columns; ++column) {
        const Text number = Text::number(column);
        list.SetColumnWidth(column, LeadingWholeNumber(file.Read(kCols, "Width" + number)));
        list.SetColumnTitle(column, file.Read(kCols, "Name" + number));
    }
    // A negative Rows value counts as 0.
    const int declared = std::max(LeadingWholeNumber(file.Read(kRect, "Rows")), 0);
    int rows = RowsPresent(file, declared);
    // tooMany is taken before the cap, so a long file loads its first kMaxFavouriteRows rows and
    // still returns false.
    const bool tooMany = rows > kMaxFavouriteRows;
    rows = std::min(rows, kMaxFavouriteRows);
    QList<TextList> cells;
    cells.reserve(rows);
    TextList keys;
    for (int column = 0; column < columns; ++column)
        keys.append(Text::number(column));
    for (int row = 0; row < rows; ++row) {
        const Text section = Text::number(row);
        TextList texts;
        texts.reserve(columns);
        for (const Text& key : keys)
            texts.append(file.Read(section, key));
        cells.append(std::move(texts));
    }
    // All rows go to the list in one call, after the whole file has been read.
    list.AppendRows(cells);
    return file.ReadWhole() && !tooMany;
}

bool SaveFavourites(const FavouritesList& list, const QString& path) {
    IniProfile file(path, kMaxFavouritesFileBytes);
    const int rows = list.RowCount();
    const int columns = list.ColumnCount();
    file.Write(kRect, "Rows", Text::number(rows));
    file.Write(kRect, "Cols", Text::number(columns));

    const ListDisplay display = list.Display();
    const std::pair<const char*, Text> settings[] = {
        {"Width", Text::number(display.width)},
        {"Height", Text::number(display.height)},
        {"Border", Text::number(display.border)},
        {"Visible", Utf8ToText(display.visible ? "真" : "假")},
        {"TextColor", Text::number(display.textColor)},
        {"TextBackColor", Text::number(display.textBackColor)},
        {"BackgroundColor", Text::number(display.backgroundColor)},
        {"NoHead", Flag(display.noHead)},
        {"SelectRow", Flag(display.selectRow)},
        {"ClickHead", Flag(display.clickHead)},
        {"ShowListBorder", Flag(display.showListBorder)},
        {"DragHead", Flag(display.dragHead)},
        {"EditAllow", Flag(display.editAllow)},
        {"SortAllow", Text::number(display.sortAllow)},
        {"CheckBox", Flag(display.checkBox)},
        {"FlatScrollBar", Flag(display.flatScrollBar)},
        {"SelectOnly", Flag(display.selectOnly)},
        {"SelectNow", Text::number(display.selectNow)},
        {"ShowSelectAlways", Flag(display.showSelectAlways)},
    };
    for (const auto& [key, value] : settings)
        file.Write(kSetting, key, value);

    for (int column = 0; column < columns; ++column) {
        const Text number = Text::number(column);
        file.Write(kCols, "Width" + number, Text::number(list.ColumnWidth(column)));
        file.Write(kCols, "Name" + number, list.ColumnTitle(column));
    }
    // Each row becomes a section named by its number, with one key per column; LoadFavourites
    // reads back the same layout.
    for (int row = 0; row < rows; ++row) {
        const Text section = Text::number(row);
        for (int column = 0; column < columns; ++column)
            file.Write(section, Text::number(column), list.CellText(row, column));
    }
    return file.Save();
}

bool FavouritesFileWritable(const QString& path) {
    // The save's own way of writing, tried and dropped: it needs a new file in the folder and an
    // existing file it may replace.
    QSaveFile probe(path);
    // The open is only a test; cancelWriting drops the new file, so the existing file stays as it
    // was.
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.cancelWriting();
    return writable;
}

}  // namespace lumora
