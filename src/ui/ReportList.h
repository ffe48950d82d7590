#pragma once
// A report-style list view of the form: rows of text cells under titled columns, one row selected
// at a time. Row and column indexes are 0-based. Reads outside the list give empty text (or 0 /
// -1); writes outside it change nothing. A column of width 0 holds its data out of sight. Reports
// the right button pressed anywhere on the list (rows or empty area) with its screen position, and
// a double-click anywhere on it.

#include <QList>
#include <QPoint>
#include <QTreeWidget>

#include "text/Text.h"

namespace lumora {

class ReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    int ColumnCount() const { return columnCount(); }
    // Appends a column; its cells, present and future, take `alignment`.
    void AppendColumn(const Text& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    Text ColumnTitle(int column) const;
    void SetColumnTitle(int column, const Text& title);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);  // negative widths count as 0

    int RowCount() const { return topLevelItemCount(); }
    Text CellText(int row, int column) const;
    void SetCellText(int row, int column, const Text& text);
    // Inserts an empty row before `row` (clamped to 0..RowCount()); returns its index.
    int InsertRow(int row);
    void DeleteRow(int row);
    void DeleteAllRows();
    int SelectedRow() const;       // -1 when none
    void SetSelectedRow(int row);  // -1 or an index outside the list clears the selection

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
