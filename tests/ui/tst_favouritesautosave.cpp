// Each change to the favourites list reaches the file soon after, once per burst of changes: a
// row added, deleted, written or all rows cleared each lead to one save within a second, and a
// steady stream of changes is saved all the same, never put off for good.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "platform/CodePage.h"
#include "ui/FavouritesAutoSave.h"
#include "ui/ReportList.h"

using namespace lumora;

class FavouritesAutoSaveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachChangeSavedOnce_data();
    void eachChangeSavedOnce();
    void steadyChangesStillSaved();
    void noChangeNoSave();

private:
    std::unique_ptr<ReportList> list_;
    std::unique_ptr<FavouritesAutoSave> autoSave_;
    int saves_ = 0;
    QElapsedTimer sinceChange_;
    qint64 firstSaveAfterMs_ = -1;
};

void FavouritesAutoSaveTest::init() {
    list_ = std::make_unique<ReportList>();
    for (int column = 0; column < 8; ++column)
        list_->AppendColumn(Text::number(column), 90);
    for (int row = 0; row < 3; ++row) {
        list_->InsertRow(row);
        list_->SetCellText(row, 0, Utf8ToText("歌") + Text::number(row));
    }
    saves_ = 0;
    firstSaveAfterMs_ = -1;
    autoSave_ = std::make_unique<FavouritesAutoSave>(*list_, [this] {
        if (saves_++ == 0) firstSaveAfterMs_ = sinceChange_.elapsed();
    });
}

void FavouritesAutoSaveTest::cleanup() {
    autoSave_.reset();
    list_.reset();
}

void FavouritesAutoSaveTest::eachChangeSavedOnce_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a row appended, its cells written") << "add";
    QTest::newRow("a row deleted") << "delete";
    QTest::newRow("all rows cleared") << "clear";
    QTest::newRow("a cell written") << "write";
    QTest::newRow("rows appended in one step") << "append";
}

void FavouritesAutoSaveTest::eachChangeSavedOnce() {
    QFETCH(QString, change);
    sinceChange_.start();
    if (change == u"add") {
        const int row = list_->InsertRow(list_->RowCount());
        for (int column = 0; column < 7; ++column)
            list_->SetCellText(row, column, Utf8ToText("新") + Text::number(column));
    } else if (change == u"delete") {
        list_->DeleteRow(1);
    } else if (change == u"clear") {
        list_->DeleteAllRows();
    } else if (change == u"write") {
        list_->SetCellText(0, 4, Utf8ToText("专辑"));
    } else {
        list_->AppendRows({TextList{"a", "b"}, TextList{"c", "d"}});
    }
    QVERIFY(autoSave_->Pending());
    QCOMPARE(saves_, 0);  // not inside the change itself
    QTRY_COMPARE_WITH_TIMEOUT(saves_, 1, 1000);
    QVERIFY2(firstSaveAfterMs_ < 1000, qPrintable(QString::number(firstSaveAfterMs_)));
    QVERIFY(!autoSave_->Pending());
    // The burst was one save.
    QTest::qWait(2 * FavouritesAutoSave::kSaveDelayMs);
    QCOMPARE(saves_, 1);
}

void FavouritesAutoSaveTest::steadyChangesStillSaved() {
    sinceChange_.start();
    // A change every 50 ms for two seconds: the first save comes within a second all the same.
    QElapsedTimer running;
    running.start();
    int written = 0;
    while (running.elapsed() < 2000) {
        list_->SetCellText(0, 1, Text::number(++written));
        QTest::qWait(50);
    }
    QVERIFY(saves_ >= 2);
    QVERIFY2(firstSaveAfterMs_ >= 0 && firstSaveAfterMs_ < 1000,
             qPrintable(QString::number(firstSaveAfterMs_)));
}

void FavouritesAutoSaveTest::noChangeNoSave() {
    list_->SelectedRow();
    list_->SetSelectedRow(1);  // the selection is no change of the favourites
    QTest::qWait(2 * FavouritesAutoSave::kSaveDelayMs);
    QCOMPARE(saves_, 0);
    QVERIFY(!autoSave_->Pending());
}

QTEST_MAIN(FavouritesAutoSaveTest)
#include "tst_favouritesautosave.moc"
