#pragma once
// The favourites list as the favourites need it: rows of text cells under titled columns of
// given widths (0-based indexes; reads outside give empty text, writes outside change nothing),
// the selected row, and the display settings stored with it. The window's list view implements it.

#include "text/Text.h"

namespace lumora {

// The list's display settings at the time of saving, written to the favourites file and never
// read back. Colours are colour reference integers (red in the low byte).
struct ListDisplay {
    int width = 0;
    int height = 0;
    int border = 0;
    bool visible = true;
    int textColor = 0;
    int textBackColor = 0;
    int backgroundColor = 0;
    bool noHead = false;
    bool selectRow = true;
    bool clickHead = false;
    bool showListBorder = true;
    bool dragHead = false;
    bool editAllow = false;
    int sortAllow = 0;
    bool checkBox = false;
    bool flatScrollBar = false;
    bool selectOnly = true;
    int selectNow = -1;  // the selected row, -1 when none
    bool showSelectAlways = false;
};

class FavouritesList {
public:
    virtual ~FavouritesList() = default;

    virtual int RowCount() const = 0;
    virtual Text CellText(int row, int column) const = 0;
    virtual void SetCellText(int row, int column, const Text& text) = 0;
    // Inserts an empty row before `row` (clamped to 0..RowCount()); returns its index.
    virtual int InsertRow(int row) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void DeleteAllRows() = 0;
    // Appends one row per entry, its cells in column order (cells beyond the columns are
    // dropped); a list view may take many rows at once faster than row by row.
    virtual void AppendRows(const QList<TextList>& rows) {
        for (const TextList& cells : rows) {
            const int row = InsertRow(RowCount());
            for (int column = 0; column < cells.size(); ++column)
                SetCellText(row, column, cells[column]);
        }
    }
    virtual int SelectedRow() const = 0;  // -1 when none

    virtual int ColumnCount() const = 0;
    virtual void AppendUntitledColumn() = 0;  // width 0
    virtual int ColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    virtual Text ColumnTitle(int column) const = 0;
    virtual void SetColumnTitle(int column, const Text& title) = 0;

    virtual ListDisplay Display() const = 0;
};

}  // namespace lumora
