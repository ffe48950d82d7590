/*
 * Wraps a QTreeWidget of top-level rows only as the favourites list the rest of the program uses,
 * converting between Text and QString at each cell and title. A column's alignment is kept in
 * alignments_ as well as on the header, because rows built later have to copy it onto their own
 * cells. Every index passed in is range-checked first, and the mouse handlers add the list's own
 * signals.
 */
#include "ui/ReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "platform/CodePage.h"

namespace lumora {

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
    // The list starts with no columns; each one comes from AppendColumn, which grows the count by
    // one.
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);  // columns of width 0 keep their data out of sight
    header()->setSectionsMovable(false);
}

void ReportList::AppendColumn(const Text& title, int width, Qt::Alignment alignment) {
    const int column = columnCount();
    setColumnCount(column + 1);
    // alignments_ stays one entry per column, at the same index, so InsertRow and AppendRows can
    // give new cells their column's alignment.
    alignments_.resize(column + 1);
    alignments_[column] = alignment;
    headerItem()->setText(column, TextToString(title));
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    SetColumnWidth(column, width);
    // Rows that already exist get the new column's alignment as well. With 3 columns, the call
    // adds column 3, and every row takes the alignment in that slot.
    for (int row = 0; row < RowCount(); ++row)
        topLevelItem(row)->setTextAlignment(column, alignment | Qt::AlignVCenter);
}

Text ReportList::ColumnTitle(int column) const {
    if (column < 0 || column >= columnCount()) return {};
    return StringToText(headerItem()->text(column));
}

void ReportList::SetColumnTitle(int column, const Text& title) {
    if (column < 0 || column >= columnCount()) return;
    headerItem()->setText(column, TextToString(title));
}

int ReportList::ColumnWidth(int column) const {
    if (column < 0 || column >= columnCount()) return 0;
    return header()->sectionSize(column);
}

void ReportList::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= columnCount()) return;
    // A width of -20 becomes 0, which hides the column's data but keeps it there.
    header()->resizeSection(column, width > 0 ? width : 0);
}

bool ReportList::HasCell(int row, int column) const {
    return row >= 0 && row < RowCount() && column >= 0 && column < columnCount();
}

Text ReportList::CellText(int row, int column) const {
    if (!HasCell(row, column)) return {};
    return StringToText(topLevelItem(row)->text(column));
}

void ReportList::SetCellText(int row, int column, const Text& text) {
    if (!HasCell(row, column)) return;
    topLevelItem(row)->setText(column, TextToString(text));
}

int ReportList::InsertRow(int row) {
    // The index is clamped. With 5 rows, a row of 9 becomes 5 and appends; a row of -2 becomes 0
    // and inserts at the top.
    const int at = row < 0 ? 0 : (row > RowCount() ? RowCount() : row);
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < columnCount(); ++column)
        item->setTextAlignment(column, alignments_.value(column) | Qt::AlignVCenter);
    insertTopLevelItem(at, item);
    return at;
}

void ReportList::AppendRows(const QList<TextList>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    const int columns = columnCount();
    for (const TextList& cells : rows) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < columns; ++column) {
            item->setTextAlignment(column, alignments_.value(column) | Qt::AlignVCenter);
            // A shorter cell list leaves the later cells empty, and cells past the column count
            // are dropped.
            if (column < cells.size()) item->setText(column, TextToString(cells[column]));
        }
        items.append(item);
    }
    // addTopLevelItems inserts the whole batch at once rather than row by row.
    addTopLevelItems(items);
}

void ReportList::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    delete takeTopLevelItem(row);
}

void ReportList::DeleteAllRows() {
    // QTreeWidget::clear removes the rows only; the header item and the columns stay.
    clear();
}

int ReportList::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With single selection there is at most one selected item, so the first one is the row.
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void ReportList::SetSelectedRow(int row) {
    // The selection is cleared before the bounds check, so -1 or an index out of range leaves
    // nothing selected.
    clearSelection();
    if (row < 0 || row >= RowCount()) return;
    setCurrentItem(topLevelItem(row));
    topLevelItem(row)->setSelected(true);
}

ListDisplay ReportList::Display() const {
    const auto reference = [](const QColor& colour) {
        // Packs the colour with red in the low byte, green in the next and blue in the third; for
        // example, pure blue gives 0xFF0000.
        return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    };
    ListDisplay display;
    display.width = width();
    display.height = height();
    // A frame of any shape other than NoFrame counts as a border of 1.
    display.border = frameShape() == QFrame::NoFrame ? 0 : 1;
    display.visible = !isHidden();
    display.textColor = reference(palette().color(QPalette::Text));
    display.textBackColor = reference(palette().color(QPalette::Base));
    display.backgroundColor = reference(palette().color(QPalette::Window));
    display.noHead = isHeaderHidden();
    display.selectRow = selectionBehavior() == QAbstractItemView::SelectRows;
    display.clickHead = header()->sectionsClickable();
    display.showListBorder = frameShape() != QFrame::NoFrame;
    display.dragHead = header()->sectionsMovable();
    display.editAllow = editTriggers() != QAbstractItemView::NoEditTriggers;
    display.sortAllow = isSortingEnabled() ? 1 : 0;
    display.selectOnly = selectionMode() == QAbstractItemView::SingleSelection;
    display.selectNow = SelectedRow();
    return display;
}

void ReportList::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // Accepted after the view's own handling, so the press stops at the list. Right presses are
    // reported on rows and on empty area alike.
    event->accept();
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed(event->globalPosition().toPoint());
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    event->accept();
    // Only a left double-click is reported; other buttons still get the view's default handling.
    if (event->button() == Qt::LeftButton) emit listDoubleClicked();
}

}  // namespace lumora
