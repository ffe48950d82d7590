#pragma once
// A report-style list view of the form: rows of text cells under titled columns, one row selected
// at a time. Row and column indexes are 0-based. Reads outside the list give empty text (or 0 /
// -1); writes outside it change nothing. A column of width 0 holds its data out of sight. Reports
// the right button pressed anywhere on the list (rows or empty area) with its screen position, and
// a double-click anywhere on it.

#include <QList>
#include <QPoint>
#include <QTreeWidget>

#include "favourites/FavouritesList.h"
#include "text/Text.h"

namespace lumora {

class ReportList : public QTreeWidget, public FavouritesList {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    int ColumnCount() const override { return columnCount(); }
    // Appends a column; its cells, present and future, take `alignment`.
    void AppendColumn(const Text& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void AppendUntitledColumn() override { AppendColumn(Text(), 0); }
    // Width, height, colours and the selection as the favourites file stores them.
    ListDisplay Display() const override;
    Text ColumnTitle(int column) const override;
    void SetColumnTitle(int column, const Text& title) override;
    int ColumnWidth(int column) const override;
    void SetColumnWidth(int column, int width) override;  // negative widths count as 0

    int RowCount() const override { return topLevelItemCount(); }
    Text CellText(int row, int column) const override;
    void SetCellText(int row, int column, const Text& text) override;
    // Inserts an empty row before `row` (clamped to 0..RowCount()); returns its index.
    int InsertRow(int row) override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    // Builds the rows out of the view and adds them in one step, so a large file loads at once.
    void AppendRows(const QList<TextList>& rows) override;
    int SelectedRow() const override;  // -1 when none
    void SetSelectedRow(int row);      // -1 or an index outside the list clears the selection

signals:
    void rightButtonPressed(QPoint globalPosition);
    void listDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool HasCell(int row, int column) const;

    QList<Qt::Alignment> alignments_;
};

}  // namespace lumora
