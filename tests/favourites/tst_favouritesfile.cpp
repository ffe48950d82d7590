// The favourites file scgq.ini through the window's real list view: round trips, in-place
// rewrites that keep stale row sections, a file written by a Windows program, damaged files, files
// far larger than a settings file, files that cannot be read whole.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "favourites/Favourites.h"
#include "favourites/FavouritesFile.h"
#include "platform/CodePage.h"
#include "platform/IniProfile.h"
#include "support/ReadOnlyDirectory.h"
#include "ui/FavouritesPanel.h"
#include "ui/ReportList.h"

using namespace lumora;

namespace {

// Three favourites, the second with a line break in its album as a service might send it.
void FillThreeRows(ReportList& list) {
    // Seven texts per row; the eighth column is left empty.
    const char* rows[3][7] = {
        {"雨夜", "林夏", "http://h/1.mp3", "http://h/c/1.jpg", "夏日回声", "http://h/1.lrc", "128"},
        {"海边", "林夏", "http://h/2.mp3", "http://h/c/1.jpg", "两行\r\n专辑", "", "320"},
        {"Starlight", "Mara", "http://h/3.mp3", "http://h/c/3.png", "Night", "http://h/3.lrc",
         "64"},
    };
    for (const auto& cells : rows) {
        // Each row is appended at the end, so the rows keep this order.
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
    void rowsAreTheRowSectionsTheFileHolds_data();
    void rowsAreTheRowSectionsTheFileHolds();
    void largeFileIsReadAndWrittenWhole();
    void fileThatCannotBeReadWholeSaysSo_data();
    void fileThatCannotBeReadWholeSaysSo();
    void writableProbe();
    void smallFileLoadsUnderTightMemoryLimit();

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
    // Rect holds the counts, Setting the selection and flags, and Cols the titles. Each row is a
    // section named by its row number, with keys named by column, so section 1, key 4 is the
    // second row's album.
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
            // The saved list still holds the line break, so the expected text applies the same
            // substitution before comparing.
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
    // Two copies of three rows, less the sixth row, give five rows, written as sections 0 to 4.
    five.收藏歌曲列表->DeleteRow(5);
    QVERIFY(SaveFavourites(*five.收藏歌曲列表, path));
    FavouritesPanel two;
    FillThreeRows(*two.收藏歌曲列表);
    two.收藏歌曲列表->DeleteRow(0);
    // Two rows are saved over the same file, so its Rows value drops to 2 while sections 2 to 4
    // stay behind.
    QVERIFY(SaveFavourites(*two.收藏歌曲列表, path));
    for (const char* section : {"2", "3", "4"})
        QVERIFY(!ReadProfileString(path, section, "0").isEmpty());
    ReportList loaded;
    // Loading must stop at the Rows count of 2, so the stale sections 2 to 4 never appear.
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
    // Written in GBK with CRLF line ends, as a Windows program would write it; loading must give
    // the same texts as UTF-8 would.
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
    // The count says two billion, but only section 0 exists. Rows come from the sections present
    // up to the count, not from the count alone.
    QTest::newRow("absurd row count gives the one row there")
        << QByteArray("Rows=2000000000\nCols=8\n") << 1 << 8;
    // Cols is clamped to kMaxFavouriteColumns, and Rows=2 with only section 0 present still gives
    // one row.
    QTest::newRow("absurd column count is bounded")
        << QByteArray("Rows=2\nCols=99999999\n") << 1 << kMaxFavouriteColumns;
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
    // Every case has the same section 0 with one cell; only the Rect part varies.
    file.write((rect.isEmpty() ? QByteArray() : "[Rect]\n" + rect) + "[0]\n0=first\n");
    file.close();
    ReportList loaded;
    LoadFavourites(loaded, path);
    QCOMPARE(loaded.RowCount(), rows);
    QCOMPARE(loaded.ColumnCount(), columns);
    // The cell is read only when there is both a row and a column to hold it.
    if (rows > 0 && columns > 0) QCOMPARE(loaded.CellText(0, 0), QByteArray("first"));
}

void FavouritesFileTest::rowsAreTheRowSectionsTheFileHolds_data() {
    QTest::addColumn<QByteArray>("sections");
    QTest::addColumn<QByteArrayList>("titles");
    const QByteArray rect = "[Rect]\nCols=8\n";
    QTest::newRow("a huge count with three rows present loads three")
        << rect + "Rows=999999999\n[0]\n0=a\n[1]\n0=b\n[2]\n0=c\n"
        << QByteArrayList{"a", "b", "c"};
    QTest::newRow("a missing section is an empty row in its place")
        << rect + "Rows=3\n[0]\n0=a\n[2]\n0=c\n"
        << QByteArrayList{"a", "", "c"};
    QTest::newRow("missing sections before the last present are empty rows")
        << rect + "Rows=5\n[3]\n0=d\n[1]\n0=b\n"
        << QByteArrayList{"", "b", "", "d"};
    QTest::newRow("sections beyond the count are not read")
        << rect + "Rows=2\n[0]\n0=a\n[1]\n0=b\n[2]\n0=stale\n"
        << QByteArrayList{"a", "b"};
    QTest::newRow("sections in any order load by their numbers")
        << rect + "Rows=3\n[2]\n0=c\n[0]\n0=a\n[1]\n0=b\n"
        << QByteArrayList{"a", "b", "c"};
    QTest::newRow("a number written otherwise names no row")
        << rect + "Rows=3\n[01]\n0=x\n[+2]\n0=y\n[0]\n0=a\n"
        << QByteArrayList{"a"};
    QTest::newRow("the first of two equal sections counts, once")
        << rect + "Rows=2\n[0]\n0=a\n[0]\n0=z\n"
        << QByteArrayList{"a"};
    QTest::newRow("blanks around a section name do not matter")
        << rect + "Rows=2\n[0]\n0=a\n[ 1 ]\n0=b\n"
        << QByteArrayList{"a", "b"};
    QTest::newRow("a section without keys is a row of empty texts")
        << rect + "Rows=2\n[0]\n[1]\n0=b\n"
        << QByteArrayList{"", "b"};
}

void FavouritesFileTest::rowsAreTheRowSectionsTheFileHolds() {
    QFETCH(QByteArray, sections);
    QFETCH(QByteArrayList, titles);
    const QString path = dir_.filePath(QStringLiteral("rows.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(sections);
    file.close();
    FavouritesPanel panel;  // its list has the 8 columns already; loading appends
    QVERIFY(LoadFavourites(*panel.收藏歌曲列表, path));
    QByteArrayList loaded;
    for (int row = 0; row < panel.收藏歌曲列表->RowCount(); ++row)
        loaded.append(panel.收藏歌曲列表->CellText(row, kTitleColumn));
    QCOMPARE(loaded, titles);
    // The file's Cols=8 matches what the panel had, so no column is added beyond the eight.
    QCOMPARE(panel.收藏歌曲列表->ColumnCount(), 8);
}

// 12,000 favourites with long links make a file of several megabytes, more than a settings file
// is ever read: all of it is loaded, and a clear or an addition reaches the file.
void FavouritesFileTest::largeFileIsReadAndWrittenWhole() {
    const QString path = dir_.filePath(QStringLiteral("large.ini"));
    constexpr int kRows = 12000;
    // Three links of over 400 bytes each make more than 1,200 bytes per row, so 12,000 rows come
    // to roughly 14 MB.
    const Text longLink = "http://h/" + Text(400, 'x');
    {
        FavouritesPanel panel;
        QList<TextList> rows;
        for (int i = 0; i < kRows; ++i) {
            rows.append({"song " + Text::number(i), "artist", longLink + ".mp3", longLink + ".jpg",
                         "album", longLink + ".lrc", "320", ""});
        }
        panel.收藏歌曲列表->AppendRows(rows);
        QVERIFY(SaveFavourites(*panel.收藏歌曲列表, path));
    }
    // This confirms the file really is larger than kProfileSizeLimit; otherwise the test would not
    // exercise the large case.
    QVERIFY(QFileInfo(path).size() > kProfileSizeLimit);

    FavouritesPanel loaded;
    QVERIFY(LoadFavourites(*loaded.收藏歌曲列表, path));
    QCOMPARE(loaded.收藏歌曲列表->RowCount(), kRows);
    QCOMPARE(loaded.收藏歌曲列表->CellText(kRows - 1, kTitleColumn), Text("song 11999"));
    QCOMPARE(loaded.收藏歌曲列表->CellText(kRows - 1, kLyricsUrlColumn), longLink + ".lrc");

    // The list is emptied and saved, and the file must then say Rows=0. Adding one row and saving
    // must then bring back that row alone.
    loaded.收藏歌曲列表->DeleteAllRows();
    QVERIFY(SaveFavourites(*loaded.收藏歌曲列表, path));
    QCOMPARE(ReadProfileString(path, "Rect", "Rows"), Text("0"));
    const int row = loaded.收藏歌曲列表->InsertRow(0);
    loaded.收藏歌曲列表->SetCellText(row, kTitleColumn, "added");
    QVERIFY(SaveFavourites(*loaded.收藏歌曲列表, path));
    FavouritesPanel again;
    QVERIFY(LoadFavourites(*again.收藏歌曲列表, path));
    QCOMPARE(again.收藏歌曲列表->RowCount(), 1);
    QCOMPARE(again.收藏歌曲列表->CellText(0, kTitleColumn), Text("added"));
}

void FavouritesFileTest::fileThatCannotBeReadWholeSaysSo_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::newRow("more rows than the bound: the bound's worth shown")
        << QStringLiteral("rows") << kMaxFavouriteRows;
    QTest::newRow("a folder where the file should be") << QStringLiteral("folder") << 0;
}

void FavouritesFileTest::fileThatCannotBeReadWholeSaysSo() {
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QTemporaryDir folder;
    const QString path = FavouritesPath(folder.path());
    if (kind == QStringLiteral("rows")) {
        QByteArray content =
            "[Rect]\r\nRows=" + QByteArray::number(kMaxFavouriteRows + 1) + "\r\nCols=8\r\n";
        for (int i = 0; i <= kMaxFavouriteRows; ++i)
            content += "[" + QByteArray::number(i) + "]\r\n0=t" + QByteArray::number(i) + "\r\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        // A folder takes the file's place, so it cannot be read as a file, and the load returns
        // false with no rows.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("scgq.ini")));
    }
    FavouritesPanel panel;
    QVERIFY(!LoadFavourites(*panel.收藏歌曲列表, path));
    QCOMPARE(panel.收藏歌曲列表->RowCount(), rows);
}

void FavouritesFileTest::writableProbe() {
    QTemporaryDir open;
    const QString path = FavouritesPath(open.path());
    QVERIFY(FavouritesFileWritable(path));
    // The probe must leave neither the file nor any other entry behind in the folder.
    QVERIFY(!QFile::exists(path));  // the probe leaves nothing behind
    QVERIFY(QDir(open.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    lumora::test::ReadOnlyDirectory closed;
    QFile file(FavouritesPath(closed.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Rect]\r\nRows=0\r\n");
    file.close();
    // Some setups keep write access anyway, such as a run as root, and the check below would then
    // be meaningless.
    if (!closed.MakeReadOnly()) QSKIP("write access to a folder cannot be taken away here");
    QVERIFY(!FavouritesFileWritable(FavouritesPath(closed.path())));
}

// The read bound is what a file may hold, not what reading a file costs: under an address-space
// limit far below the bound (a container's, or ulimit -v) a small file still loads and saves.
void FavouritesFileTest::smallFileLoadsUnderTightMemoryLimit() {
    const QString path = dir_.filePath(QStringLiteral("small.ini"));
    FavouritesPanel saved;
    FillThreeRows(*saved.收藏歌曲列表);
    QVERIFY(SaveFavourites(*saved.收藏歌曲列表, path));

    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the program's total size in pages.
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    QVERIFY(pages > 0);
    // The limit allows a quarter of the read bound above what is already mapped. Loading must
    // therefore not reserve memory for the whole bound.
    const rlim_t headroom = kMaxFavouritesFileBytes / 4;
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_AS, &before) == 0);
    // Only the soft limit is lowered. The hard limit stays where it was, so the earlier soft limit
    // can be restored.
    const rlimit tight{static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize()) + headroom,
                       before.rlim_max};
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    ReportList loaded;
    const bool whole = LoadFavourites(loaded, path);
    const bool written = SaveFavourites(loaded, path);
    // The limit is restored before any assertion, because a failing QVERIFY returns at once and
    // would leave the limit in place for the tests that follow.
    QVERIFY(setrlimit(RLIMIT_AS, &before) == 0);
    QVERIFY(whole);
    QVERIFY(written);
    QCOMPARE(loaded.RowCount(), 3);
}

QTEST_MAIN(FavouritesFileTest)
#include "tst_favouritesfile.moc"
