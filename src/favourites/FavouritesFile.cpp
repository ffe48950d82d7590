#include "favourites/FavouritesFile.h"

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
    return std::clamp(LeadingWholeNumber(number), 0, most);
}

}  // namespace

QString FavouritesPath(const QString& directory) {
    return directory + QStringLiteral("/scgq.ini");
}

void LoadFavourites(FavouritesList& list, const QString& path) {
    const IniProfile file(path);
    const int columns = Bounded(file.Read(kRect, "Cols"), kMaxFavouriteColumns);
    while (list.ColumnCount() < columns)
        list.AppendUntitledColumn();
    for (int column = 0; column < columns; ++column) {
        const Text number = Text::number(column);
        list.SetColumnWidth(column, LeadingWholeNumber(file.Read(kCols, "Width" + number)));
        list.SetColumnTitle(column, file.Read(kCols, "Name" + number));
    }
    const int rows = Bounded(file.Read(kRect, "Rows"), kMaxFavouriteRows);
    for (int i = 0; i < rows; ++i) {
        const Text section = Text::number(i);
        const int row = list.InsertRow(list.RowCount());
        for (int column = 0; column < columns; ++column)
            list.SetCellText(row, column, file.Read(section, Text::number(column)));
    }
}

bool SaveFavourites(const FavouritesList& list, const QString& path) {
    IniProfile file(path);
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
    for (int row = 0; row < rows; ++row) {
        const Text section = Text::number(row);
        for (int column = 0; column < columns; ++column)
            file.Write(section, Text::number(column), list.CellText(row, column));
    }
    return file.Save();
}

}  // namespace lumora
