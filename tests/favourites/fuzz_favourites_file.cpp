// libFuzzer entry for the favourites loader: any bytes as scgq.ini, loaded into a list that has
// the window's eight columns to begin with. Loading must stay within the
// row and column bounds and report the file as read whole (it is far below the size bound and
// cannot hold more rows than that bound in so few bytes); saving what was loaded into a new file
// and loading that again must give the same columns and rows, except cells the format cannot
// carry as they are, which only a file written by hand gives: cells wrapped in a matching pair of
// quotes or with blanks at an end (readers strip one pair and trim, and values are written as
// they are), and cells holding a carriage return, which the writer turns into a blank so that no
// value can ever start a line.
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "favourites/FavouritesFile.h"
#include "favourites/FavouritesList.h"

using namespace lumora;

namespace {

// The list as plain memory, with the eight columns the window's list is made with.
class MemoryList : public FavouritesList {
public:
    MemoryList() {
        for (int column = 0; column < 8; ++column)
            AppendUntitledColumn();
    }
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    Text CellText(int row, int column) const override {
        return HasCell(row, column) ? rows_[row][column] : Text();
    }
    void SetCellText(int row, int column, const Text& text) override {
        if (HasCell(row, column)) rows_[row][column] = text;
    }
    int InsertRow(int row) override {
        const int at = std::clamp(row, 0, RowCount());
        rows_.insert(rows_.begin() + at, std::vector<Text>(columns_.size()));
        return at;
    }
    void DeleteRow(int row) override {
        if (row >= 0 && row < RowCount()) rows_.erase(rows_.begin() + row);
    }
    void DeleteAllRows() override { rows_.clear(); }
    int SelectedRow() const override { return -1; }
    int ColumnCount() const override { return static_cast<int>(columns_.size()); }
    void AppendUntitledColumn() override {
        columns_.push_back({});
        for (std::vector<Text>& row : rows_)
            row.emplace_back();
    }
    int ColumnWidth(int column) const override { return Has(column) ? columns_[column].width : 0; }
    void SetColumnWidth(int column, int width) override {
        if (Has(column)) columns_[column].width = std::max(width, 0);
    }
    Text ColumnTitle(int column) const override {
        return Has(column) ? columns_[column].title : "";
    }
    void SetColumnTitle(int column, const Text& title) override {
        if (Has(column)) columns_[column].title = title;
    }
    ListDisplay Display() const override { return {}; }

private:
    struct Column {
        int width = 0;
        Text title;
    };
    bool Has(int column) const { return column >= 0 && column < ColumnCount(); }
    bool HasCell(int row, int column) const { return row >= 0 && row < RowCount() && Has(column); }
    std::vector<Column> columns_;
    std::vector<std::vector<Text>> rows_;
};

[[noreturn]] void Broken(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s: %s\n", what, input.toPercentEncoding(" =[]").constData());
    std::abort();
}

// What the format cannot carry through a save and a load unchanged.
bool Uncarried(const Text& text) {
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                        text.back() == text.front();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    const bool blankEnd = !text.isEmpty() && (blank(text.front()) || blank(text.back()));
    return quoted || blankEnd || text.contains('\r');
}

bool Same(const MemoryList& a, const MemoryList& b) {
    if (a.ColumnCount() != b.ColumnCount() || a.RowCount() != b.RowCount()) return false;
    for (int column = 0; column < a.ColumnCount(); ++column) {
        if (a.ColumnWidth(column) != b.ColumnWidth(column)) return false;
        if (!Uncarried(a.ColumnTitle(column)) && a.ColumnTitle(column) != b.ColumnTitle(column))
            return false;
    }
    for (int row = 0; row < a.RowCount(); ++row) {
        for (int column = 0; column < a.ColumnCount(); ++column) {
            const Text cell = a.CellText(row, column);
            if (!Uncarried(cell) && cell != b.CellText(row, column)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scgq.ini"));
    const QString copy = folder.filePath(QStringLiteral("copy.ini"));
    QFile::remove(path);
    QFile::remove(copy);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) return 0;
    }
    MemoryList loaded;
    if (!LoadFavourites(loaded, path)) Broken("a small file was not read whole", input);
    if (loaded.RowCount() > kMaxFavouriteRows || loaded.ColumnCount() > kMaxFavouriteColumns)
        Broken("the bounds did not hold", input);
    if (!SaveFavourites(loaded, copy)) Broken("the loaded list could not be saved", input);
    MemoryList again;
    if (!LoadFavourites(again, copy)) Broken("a saved list was not read whole", input);
    if (!Same(loaded, again)) Broken("saving and loading changed the list", input);
    return 0;
}
