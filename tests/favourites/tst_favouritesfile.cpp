// The favourites file scgq.ini through the window's real list view: round trips, in-place
// rewrites that keep stale row sections, a file written by a Windows program, damaged files.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "favourites/Favourites.h"
#include "favourites/FavouritesFile.h"
#include "platform/CodePage.h"
#include "platform/IniProfile.h"
#include "ui/FavouritesPanel.h"
#include "ui/ReportList.h"

using namespace lumora;

namespace {

// Three favourites, the second with a line break in its album as a service might send it.
void FillThreeRows(ReportList& list) {
    const char* rows[3][7] = {
        {"雨夜", "林夏", "http://h/1.mp3", "http://h/c/1.jpg", "夏日回声", "http://h/1.lrc", "128"},
        {"海边", "林夏", "http://h/2.mp3", "http://h/c/1.jpg", "两行\r\n专辑", "", "320"},
        {"Starlight", "Mara", "http://h/3.mp3", "http://h/c/3.png", "Night", "http://h/3.lrc",
         "64"},
    };
    for (const auto& cells : rows) {
        const int row = list.InsertRow(list.RowCount());
        for (int column = 0; column < 7; ++column)
            list.SetCellText(row, column, Utf8ToText(cells[column]));
    }
}

}  // namespace

class FavouritesFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripOfThreeRows();
    void twoRowsOverFiveKeepStaleSections();
    void windowsGbkFileReadsTheSame();
    void damagedCounts_data();
    void damagedCounts();
    void missingRowSectionsGiveEmptyRows();

private:
    QTemporaryDir dir_;
};

void FavouritesFileTest::roundTripOfThreeRows() {
    const QString path = dir_.filePath(QStringLiteral("round.ini"));
    FavouritesPanel saved;
    FillThreeRows(*saved.收藏歌曲列表);
    saved.收藏歌曲列表->SetColumnWidth(2, 17);
    saved.收藏歌曲列表->SetSelectedRow(1);
    QVERIFY(SaveFavourites(*saved.收藏歌曲列表, path));
    QCOMPARE(ReadProfileString(path, "Rect", "Rows"), QByteArray("3"));
    QCOMPARE(ReadProfileString(path, "Rect", "Cols"), QByteArray("8"));
    QCOMPARE(ReadProfileString(path, "Setting", "SelectNow"), QByteArray("1"));
    QCOMPARE(ReadProfileString(path, "Setting", "Visible"), Utf8ToText("真"));
    QCOMPARE(ReadProfileString(path, "Cols", "Name0"), Utf8ToText("歌曲名称"));
    // A line break in a value would have started a line of its own.
    QCOMPARE(ReadProfileString(path, "1", "4"), Utf8ToText("两行  专辑"));

    ReportList loaded;
    LoadFavourites(loaded, path);
    QCOMPARE(loaded.ColumnCount(), 8);
    QCOMPARE(loaded.RowCount(), 3);
    for (int column = 0; column < 8; ++column) {
        QCOMPARE(loaded.ColumnWidth(column), saved.收藏歌曲列表->ColumnWidth(column));
        QCOMPARE(loaded.ColumnTitle(column), saved.收藏歌曲列表->ColumnTitle(column));
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Text expected = saved.收藏歌曲列表->CellText(row, column).replace("\r\n", "  ");
            QCOMPARE(loaded.CellText(row, column), expected);
        }
    }
}

void FavouritesFileTest::twoRowsOverFiveKeepStaleSections() {
    const QString path = dir_.filePath(QStringLiteral("five.ini"));
    FavouritesPanel five;
    FillThreeRows(*five.收藏歌曲列表);
    FillThreeRows(*five.收藏歌曲列表);
    five.收藏歌曲列表->DeleteRow(5);
    QVERIFY(SaveFavourites(*five.收藏歌曲列表, path));
    FavouritesPanel two;
    FillThreeRows(*two.收藏歌曲列表);
    two.收藏歌曲列表->DeleteRow(0);
    QVERIFY(SaveFavourites(*two.收藏歌曲列表, path));
    for (const char* section : {"2", "3", "4"})
        QVERIFY(!ReadProfileString(path, section, "0").isEmpty());
    ReportList loaded;
    LoadFavourites(loaded, path);
    QCOMPARE(loaded.RowCount(), 2);
    QCOMPARE(loaded.CellText(0, kTitleColumn), Utf8ToText("海边"));
    QCOMPARE(loaded.CellText(1, kTitleColumn), QByteArray("Starlight"));
}

void FavouritesFileTest::windowsGbkFileReadsTheSame() {
    const QString path = dir_.filePath(QStringLiteral("windows.ini"));
    QByteArray utf8 =
        "[Rect]\r\nRows=1\r\nCols=8\r\n[Setting]\r\nWidth=199\r\n[Cols]\r\nWidth0=90\r\n"
        "Name0=歌曲名称\r\nWidth1=90\r\nName1=歌手名称\r\n[0]\r\n0=晴天\r\n1=周\r\n"
        "2=http://h/a.mp3\r\n3=http://h/a.jpg\r\n4=叶惠美\r\n5=\r\n6=128\r\n7=\r\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ConvertCodePage(utf8, "UTF-8", "GBK"));
    file.close();
    ReportList loaded;
    LoadFavourites(loaded, path);
    QCOMPARE(loaded.RowCount(), 1);
    QCOMPARE(loaded.CellText(0, kTitleColumn), Utf8ToText("晴天"));
    QCOMPARE(loaded.CellText(0, kAlbumColumn), Utf8ToText("叶惠美"));
    QCOMPARE(loaded.ColumnTitle(1), Utf8ToText("歌手名称"));
    QCOMPARE(loaded.ColumnWidth(0), 90);
}

void FavouritesFileTest::damagedCounts_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("absurd row count is bounded")
        << QByteArray("Rows=2000000000\nCols=8\n") << kMaxFavouriteRows << 8;
    QTest::newRow("absurd column count is bounded")
        << QByteArray("Rows=2\nCols=99999999\n") << 2 << kMaxFavouriteColumns;
    QTest::newRow("negative counts read as none") << QByteArray("Rows=-5\nCols=-1\n") << 0 << 0;
    QTest::newRow("no Rect section loads nothing") << QByteArray() << 0 << 0;
    QTest::newRow("numbers that are not numbers read as 0")
        << QByteArray("Rows=many\nCols=eight\n") << 0 << 0;
}

void FavouritesFileTest::damagedCounts() {
    QFETCH(QByteArray, rect);
    QFETCH(int, rows);
    QFETCH(int, columns);
    const QString path = dir_.filePath(QStringLiteral("damaged.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((rect.isEmpty() ? QByteArray() : "[Rect]\n" + rect) + "[0]\n0=first\n");
    file.close();
    ReportList loaded;
    LoadFavourites(loaded, path);
    QCOMPARE(loaded.RowCount(), rows);
    QCOMPARE(loaded.ColumnCount(), columns);
    if (rows > 0 && columns > 0) QCOMPARE(loaded.CellText(0, 0), QByteArray("first"));
}

void FavouritesFileTest::missingRowSectionsGiveEmptyRows() {
    const QString path = dir_.filePath(QStringLiteral("missing.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Rect]\nRows=3\nCols=8\n[1]\n0=middle\n");
    file.close();
    FavouritesPanel panel;  // its list has the 8 columns already; loading appends
    LoadFavourites(*panel.收藏歌曲列表, path);
    QCOMPARE(panel.收藏歌曲列表->RowCount(), 3);
    QCOMPARE(panel.收藏歌曲列表->CellText(0, 0), QByteArray());
    QCOMPARE(panel.收藏歌曲列表->CellText(1, 0), QByteArray("middle"));
    QCOMPARE(panel.收藏歌曲列表->ColumnCount(), 8);
}

QTEST_MAIN(FavouritesFileTest)
#include "tst_favouritesfile.moc"
