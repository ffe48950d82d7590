// The control kinds of the window: form timers, the slider bar, colour pickers, drop-down lists,
// the report list, picture boxes, labels, shape frames and picture buttons.
#include <QBuffer>
#include <QColorDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

#include "platform/CodePage.h"
#include "ui/ColourPicker.h"
#include "ui/ColourReference.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/FormTimer.h"
#include "ui/Label.h"
#include "ui/PictureBox.h"
#include "ui/PictureButton.h"
#include "ui/ReportList.h"
#include "ui/ShapeFrame.h"
#include "ui/SliderBar.h"

using namespace lumora;

namespace {

// Encodes a single-colour image as PNG bytes in memory, so the picture tests can feed real encoded
// data to SetPicture.
QByteArray Png(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a wheel event at the widget's centre with the angle delta (deltaX, deltaY), no pixel
// delta, no scroll phase and no inversion, and delivers it at once with sendEvent.
void SendWheel(QWidget& widget, int deltaY, int deltaX = 0) {
    const QPointF at = QRectF(widget.rect()).center();
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(deltaX, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

}  // namespace

class TestUiControls : public QObject {
    Q_OBJECT
private slots:
    void timerPeriod_data();
    void timerPeriod();
    void timerSamePeriodDoesNotRestart();
    void timerTicksUntilStopped();
    void sliderPosition_data();
    void sliderPosition();
    void sliderKeysAndSignals_data();
    void sliderKeysAndSignals();
    void sliderWheelIsReportedNotApplied_data();
    void sliderWheelIsReportedNotApplied();
    void sliderLeftRelease_data();
    void sliderLeftRelease();
    void colourReference_data();
    void colourReference();
    void colourPickerDialog_data();
    void colourPickerDialog();
    void dropDownSelection_data();
    void dropDownSelection();
    void dropDownReportsOnlyUserChoice();
    void reportListRows_data();
    void reportListRows();
    void reportListSelection_data();
    void reportListSelection();
    void pictureBoxShows_data();
    void pictureBoxShows();
    void pictureBoxKeepsWhatItDraws_data();
    void pictureBoxKeepsWhatItDraws();
    void pictureBoxAnimation_data();
    void pictureBoxAnimation();
    void labelCaption_data();
    void labelCaption();
    void pressesStayWithTheControl_data();
    void pressesStayWithTheControl();
    void pictureButtonAssets_data();
    void pictureButtonAssets();
    void controlOperations();
};

// ---- FormTimer ----

void TestUiControls::timerPeriod_data() {
    QTest::addColumn<QList<int>>("periods");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("running");
    // Periods are applied in order. Zero or a negative period stops the timer, and Period then
    // reads 0 whatever was passed.
    QTest::newRow("starts stopped") << QList<int>{} << 0 << false;
    QTest::newRow("a positive period starts it") << QList<int>{500} << 500 << true;
    QTest::newRow("0 stops it") << QList<int>{500, 0} << 0 << false;
    QTest::newRow("a negative period stops it") << QList<int>{500, -3} << 0 << false;
    QTest::newRow("a new period replaces the old") << QList<int>{500, 1000} << 1000 << true;
    QTest::newRow("0 when stopped keeps it stopped") << QList<int>{0, 0} << 0 << false;
}

void TestUiControls::timerPeriod() {
    QFETCH(QList<int>, periods);
    QFETCH(int, period);
    QFETCH(bool, running);
    FormTimer timer;
    for (int p : periods)
        timer.SetPeriod(p);
    QCOMPARE(timer.Period(), period);
    QCOMPARE(timer.IsRunning(), running);
    // The test requires RemainingTime to be non-negative exactly while the timer runs.
    QCOMPARE(timer.RemainingTime() >= 0, running);
}

void TestUiControls::timerSamePeriodDoesNotRestart() {
    FormTimer timer;
    timer.SetPeriod(10000);
    QTest::qWait(300);
    timer.SetPeriod(10000);  // must keep counting from the first start
    // After a 300 ms wait the remaining time must be at most 9750, which leaves 50 ms of slack for
    // the wait.
    QVERIFY2(timer.RemainingTime() <= 10000 - 250,
             qPrintable(QString::number(timer.RemainingTime())));
    timer.SetPeriod(20000);  // another period starts afresh
    // Setting a different period restarts the count, so more than 10000 ms remain.
    QVERIFY(timer.RemainingTime() > 10000);
}

void TestUiControls::timerTicksUntilStopped() {
    FormTimer timer;
    QSignalSpy ticks(&timer, &FormTimer::ticked);
    // The spy was connected before this handler, so it has already counted the current tick. The
    // first tick reads 1 and the timer keeps running; the second reads 2 and stops it.
    connect(&timer, &FormTimer::ticked, &timer, [&] {
        if (ticks.count() >= 2) timer.SetPeriod(0);  // a tick handler may stop its own timer
    });
    timer.SetPeriod(10);
    QTRY_COMPARE(ticks.count(), 2);
    QCOMPARE(timer.Period(), 0);
    // Waiting six periods after the stop shows that no third tick arrives.
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 2);
}

// ---- SliderBar ----

void TestUiControls::sliderPosition_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("position");
    QTest::newRow("within the range") << 37 << 37;
    QTest::newRow("lowest") << 1 << 1;
    QTest::newRow("below the range stays at 1") << 0 << 1;
    QTest::newRow("negative stays at 1") << -20 << 1;
    QTest::newRow("above the range stays at 100") << 106 << 100;
}

void TestUiControls::sliderPosition() {
    QFETCH(int, set);
    QFETCH(int, position);
    SliderBar slider;
    // A new slider sits at 100 within the range 1..100, with a page step of 5 and a single step of
    // 1.
    QCOMPARE(slider.Position(), 100);
    QCOMPARE(slider.minimum(), 1);
    QCOMPARE(slider.maximum(), 100);
    QCOMPARE(slider.pageStep(), 5);
    QCOMPARE(slider.singleStep(), 1);
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    slider.SetPosition(set);
    QCOMPARE(slider.Position(), position);
}

void TestUiControls::sliderKeysAndSignals_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    // Arrow keys use the single step and page keys use the page step, both clamped to the range:
    // 98+5 stops at 100.
    QTest::newRow("left arrow steps one down") << 50 << int(Qt::Key_Left) << 49;
    QTest::newRow("right arrow steps one up") << 50 << int(Qt::Key_Right) << 51;
    QTest::newRow("page down steps five down") << 50 << int(Qt::Key_PageDown) << 45;
    QTest::newRow("page up at 98 stops at 100") << 98 << int(Qt::Key_PageUp) << 100;
    QTest::newRow("left arrow at 1 stays at 1") << 1 << int(Qt::Key_Left) << 1;
}

void TestUiControls::sliderKeysAndSignals() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, position);
    SliderBar slider;
    slider.SetPosition(start);
    QSignalSpy changed(&slider, &SliderBar::positionChanged);
    QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(slider.Position(), position);
    // A key that leaves the position unchanged emits no positionChanged; otherwise exactly one is
    // emitted, carrying the new position.
    if (position == start) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), position);
    }
}

void TestUiControls::sliderWheelIsReportedNotApplied_data() {
    QTest::addColumn<int>("deltaY");
    QTest::addColumn<int>("deltaX");
    QTest::addColumn<QList<int>>("reported");
    // The raw vertical angle delta is reported as it is, including 30 from a touchpad. An event
    // with only a horizontal delta is not reported at all.
    QTest::newRow("one notch forward") << 120 << 0 << QList<int>{120};
    QTest::newRow("two notches back") << -240 << 0 << QList<int>{-240};
    QTest::newRow("a fine touchpad step") << 30 << 0 << QList<int>{30};
    QTest::newRow("a sideways turn is not a wheel turn") << 0 << 120 << QList<int>{};
}

void TestUiControls::sliderWheelIsReportedNotApplied() {
    QFETCH(int, deltaY);
    QFETCH(int, deltaX);
    QFETCH(QList<int>, reported);
    SliderBar slider;
    slider.SetPosition(50);
    QSignalSpy turned(&slider, &SliderBar::wheelTurned);
    QSignalSpy changed(&slider, &SliderBar::positionChanged);
    SendWheel(slider, deltaY, deltaX);
    QList<int> got;
    for (const QList<QVariant>& args : turned)
        got << args.first().toInt();
    QCOMPARE(got, reported);
    // The slider does not move on the wheel itself and emits no positionChanged, so any stepping
    // is left to a receiver of wheelTurned.
    QCOMPARE(slider.Position(), 50);
    QCOMPARE(changed.count(), 0);
}

void TestUiControls::sliderLeftRelease_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("released");
    QTest::newRow("left button release is reported") << Qt::LeftButton << 1;
    QTest::newRow("right button release is not") << Qt::RightButton << 0;
}

void TestUiControls::sliderLeftRelease() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, released);
    SliderBar slider;
    // The slider is resized so that the click point (100, 9) lies inside it.
    slider.resize(112, 19);
    QSignalSpy spy(&slider, &SliderBar::leftReleased);
    QTest::mouseClick(&slider, button, {}, QPoint(100, 9));
    QCOMPARE(spy.count(), released);
}

// ---- Colours ----

void TestUiControls::colourReference_data() {
    QTest::addColumn<int>("reference");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("held");  // what a picker holds after SetColour
    // A reference holds red in the low byte, green in the next and blue in the third: 0x123456 is
    // red 0x56, green 0x34, blue 0x12. The top byte is dropped, so -1 reads as white and is held
    // as 0xFFFFFF.
    QTest::newRow("red is the low byte") << 255 << QColor(255, 0, 0) << 255;
    QTest::newRow("yellow") << 65535 << QColor(255, 255, 0) << 65535;
    QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255) << 0xFF0000;
    QTest::newRow("black") << 0 << QColor(0, 0, 0) << 0;
    QTest::newRow("mixed bytes") << 0x123456 << QColor(0x56, 0x34, 0x12) << 0x123456;
    QTest::newRow("the top byte is ignored") << 0x7F123456 << QColor(0x56, 0x34, 0x12) << 0x123456;
    QTest::newRow("-1 is white") << -1 << QColor(255, 255, 255) << 0xFFFFFF;
}

void TestUiControls::colourReference() {
    QFETCH(int, reference);
    QFETCH(QColor, colour);
    QFETCH(int, held);
    QCOMPARE(ColourFromReference(reference), colour);
    QCOMPARE(ReferenceFromColour(colour), held);
    ColourPicker picker;
    picker.SetColour(reference);
    QCOMPARE(picker.Colour(), held);
    picker.resize(50, 20);
    // grab paints the picker without showing it, and the pixel at its centre must be the swatch
    // colour.
    QCOMPARE(QColor(picker.grab().toImage().pixel(25, 10)), colour);  // the swatch shows it
}

void TestUiControls::colourPickerDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("reported");
    // The picker starts at 255, which is red, and the dialog is switched to blue, 0xFF0000.
    // Accepting stores the blue value and reports it once; rejecting keeps 255 and reports
    // nothing.
    QTest::newRow("a chosen colour becomes the value") << true << 0xFF0000 << 1;
    QTest::newRow("a cancelled dialog keeps the value") << false << 255 << 0;
}

void TestUiControls::colourPickerDialog() {
    QFETCH(bool, accept);
    QFETCH(int, colour);
    QFETCH(int, reported);
    ColourPicker picker;
    picker.SetColour(255);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy chosen(&picker, &ColourPicker::colourChosen);
    bool sawDialog = false;
    // The zero-delay timer runs inside the dialog's own event loop once the click opens it. If no
    // modal colour dialog is active, sawDialog stays false and the check after the click fails.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        sawDialog = true;
        QCOMPARE(dialog->currentColor(), QColor(255, 0, 0));
        dialog->setCurrentColor(QColor(0, 0, 255));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    // mouseClick returns only after the dialog has been closed by the queued handler.
    QTest::mouseClick(&picker, Qt::LeftButton);
    QVERIFY(sawDialog);
    QCOMPARE(picker.Colour(), colour);
    QCOMPARE(chosen.count(), reported);
    if (reported) QCOMPARE(chosen.first().first().toInt(), 0xFF0000);
}

// ---- DropDownList ----

void TestUiControls::dropDownSelection_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    // The index is clamped: anything above the last item selects the last one, anything below -1
    // selects nothing, and an empty list always selects nothing. ItemText of -1 or of an index
    // past the end is an empty Text, which is why the text column is empty for those rows.
    QTest::newRow("an item in the list") << 3 << 1 << 1 << "b";
    QTest::newRow("the last item") << 3 << 2 << 2 << "c";
    QTest::newRow("above the last selects the last") << 3 << 9 << 2 << "c";
    QTest::newRow("-1 selects nothing") << 3 << -1 << -1 << "";
    QTest::newRow("below -1 selects nothing") << 3 << -7 << -1 << "";
    QTest::newRow("an empty list selects nothing") << 0 << 0 << -1 << "";
}

void TestUiControls::dropDownSelection() {
    QFETCH(int, items);
    QFETCH(int, set);
    QFETCH(int, selected);
    QFETCH(QString, text);
    DropDownList list;
    for (int i = 0; i < items; ++i)
        list.AddItem(Text(1, char('a' + i)));
    list.SetSelectedIndex(set);
    QCOMPARE(list.SelectedIndex(), selected);
    QCOMPARE(TextToString(list.ItemText(list.SelectedIndex())), text);
    QCOMPARE(list.ItemText(items), Text());
    QCOMPARE(list.ItemText(-1), Text());
}

void TestUiControls::dropDownReportsOnlyUserChoice() {
    DropDownList list;
    for (const char* item : {"热歌", "80后", "粤语"})
        list.AddItem(Utf8ToText(item));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy chosen(&list, &DropDownList::itemChosen);
    // Selecting from code emits no itemChosen. Only the Up key, a user's move from index 2,
    // reports the new index 1.
    list.SetSelectedIndex(2);
    QCOMPARE(chosen.count(), 0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Up);  // the user moves to the previous item
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
    QCOMPARE(list.ItemText(list.SelectedIndex()), Utf8ToText("80后"));
}

// ---- ReportList ----

void TestUiControls::reportListRows_data() {
    QTest::addColumn<QStringList>("steps");  // "insert N", "delete N", "set R C text", "clear"
    QTest::addColumn<QStringList>("column0");
    // An insert past the end appends the row. Deletes and writes outside the rows or columns are
    // ignored, which the later rows check.
    QTest::newRow("rows append in order")
        << QStringList{"insert 0", "set 0 0 a", "insert 1", "set 1 0 b"} << QStringList{"a", "b"};
    QTest::newRow("insert before a row")
        << QStringList{"insert 0", "set 0 0 b", "insert 0", "set 0 0 a"} << QStringList{"a", "b"};
    QTest::newRow("an insert past the end appends")
        << QStringList{"insert 0", "set 0 0 a", "insert 9", "set 1 0 b"} << QStringList{"a", "b"};
    QTest::newRow("delete a middle row")
        << QStringList{"insert 0", "set 0 0 a", "insert 1", "set 1 0 b",
                       "insert 2", "set 2 0 c", "delete 1"}
        << QStringList{"a", "c"};
    QTest::newRow("delete outside the list changes nothing")
        << QStringList{"insert 0", "set 0 0 a", "delete -1", "delete 1"} << QStringList{"a"};
    QTest::newRow("a write outside the list changes nothing")
        << QStringList{"insert 0", "set 0 0 a", "set 1 0 x", "set 0 8 x", "set -1 0 x"}
        << QStringList{"a"};
    QTest::newRow("delete all rows")
        << QStringList{"insert 0", "insert 0", "clear"} << QStringList{};
}

void TestUiControls::reportListRows() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, column0);
    ReportList list;
    // Eight columns are made, so column 8 lies outside the list.
    for (const char* title : {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"})
        list.AppendColumn(Text(title), 40);
    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        // Each step is split on spaces, so the text in a set step must be a single word.
        if (parts[0] == "insert") list.InsertRow(parts[1].toInt());
        if (parts[0] == "delete") list.DeleteRow(parts[1].toInt());
        if (parts[0] == "clear") list.DeleteAllRows();
        if (parts[0] == "set")
            list.SetCellText(parts[1].toInt(), parts[2].toInt(), StringToText(parts[3]));
    }
    QCOMPARE(list.RowCount(), column0.size());
    for (int row = 0; row < column0.size(); ++row)
        QCOMPARE(TextToString(list.CellText(row, 0)), column0[row]);
    // Reading any cell outside the rows or columns gives an empty Text.
    QCOMPARE(list.CellText(column0.size(), 0), Text());
    QCOMPARE(list.CellText(0, 8), Text());
    QCOMPARE(list.CellText(-1, 0), Text());
}

void TestUiControls::reportListSelection_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("select");
    QTest::addColumn<int>("selected");
    // A select value of -2 marks the row where SetSelectedRow is never called. Every other row
    // selects row 1 first, so -1 and an out-of-range row are seen to clear an existing selection.
    QTest::newRow("nothing selected at first") << 3 << -2 << -1;
    QTest::newRow("a row selected") << 3 << 2 << 2;
    QTest::newRow("-1 clears the selection") << 3 << -1 << -1;
    QTest::newRow("a row outside clears it") << 3 << 3 << -1;
}

void TestUiControls::reportListSelection() {
    QFETCH(int, rows);
    QFETCH(int, select);
    QFETCH(int, selected);
    ReportList list;
    list.AppendColumn(Utf8ToText("歌曲名称"), 90);
    for (int i = 0; i < rows; ++i)
        list.InsertRow(i);
    if (select != -2) {
        list.SetSelectedRow(1);
        list.SetSelectedRow(select);
    }
    QCOMPARE(list.SelectedRow(), selected);
    // Deleting all rows also clears the selection.
    list.DeleteAllRows();
    QCOMPARE(list.SelectedRow(), -1);
}

// ---- PictureBox ----

void TestUiControls::pictureBoxShows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QPoint>("redAt");     // a pixel of the box that shows the picture
    QTest::addColumn<QPoint>("notRedAt");  // a pixel that does not
    // The box is 120 by 120. A 40 by 20 picture is drawn unscaled over x 40..79 and y 50..69. A
    // 300 by 200 picture is scaled to 120 by 80 over y 20..99. Bytes that do not decode, and empty
    // bytes, show the 70 by 70 green default centred over 25..94.
    QTest::newRow("a small picture keeps its size, centred")
        << Png(40, 20, Qt::red) << true << QPoint(60, 60) << QPoint(30, 60);
    QTest::newRow("a large picture is scaled down to fit, aspect kept")
        << Png(300, 200, Qt::red) << true << QPoint(2, 60) << QPoint(60, 15);
    QTest::newRow("no picture: the default")
        << QByteArray("GIF89a...") << false << QPoint(-1, -1) << QPoint(60, 60);
    QTest::newRow("empty: the default")
        << QByteArray() << false << QPoint(-1, -1) << QPoint(60, 60);
}

void TestUiControls::pictureBoxShows() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, notRedAt);
    PictureBox box;
    box.resize(120, 120);
    QImage fallback(70, 70, QImage::Format_RGB32);
    fallback.fill(Qt::green);
    box.SetDefaultPicture(fallback);
    // A valid blue picture is set first, so the second call is seen to replace it. Picture()
    // returns the raw bytes even when they fail to decode.
    box.SetPicture(Png(10, 10, Qt::blue));
    box.SetPicture(bytes);  // replaces the earlier picture, whatever it holds
    QCOMPARE(box.Picture(), bytes);
    QCOMPARE(box.HasPicture(), decoded);
    const QImage shown = box.grab().toImage();
    if (redAt.x() >= 0) QCOMPARE(QColor(shown.pixel(redAt)), QColor(Qt::red));
    QVERIFY(QColor(shown.pixel(notRedAt)) != QColor(Qt::red));
    if (!decoded) {
        QCOMPARE(QColor(shown.pixel(60, 60)), QColor(Qt::green));  // default, centred
        QVERIFY(QColor(shown.pixel(10, 10)) != QColor(Qt::green));
    }
}

void TestUiControls::pictureBoxKeepsWhatItDraws_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("kept");
    // The kept image is the picture scaled to fit the box, never enlarged: 600 by 400 in 120 by
    // 120 is scaled by 0.2 to 120 by 80. In 900 by 300 it is limited by the height and becomes 450
    // by 300.
    QTest::newRow("a large picture kept at the size it is drawn, not in full")
        << QSize(600, 400) << QSize(120, 120) << QSize(120, 80);
    QTest::newRow("a small picture kept as decoded")
        << QSize(40, 20) << QSize(120, 120) << QSize(40, 20);
    QTest::newRow("a box made larger: decoded again for it, still no larger than the picture")
        << QSize(600, 400) << QSize(900, 300) << QSize(450, 300);
}

void TestUiControls::pictureBoxKeepsWhatItDraws() {
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QSize, kept);
    PictureBox pictureBox;
    pictureBox.resize(120, 120);
    const QByteArray bytes = Png(picture.width(), picture.height(), Qt::red);
    pictureBox.SetPicture(bytes);
    pictureBox.resize(box);
    // Drawn centred at the kept size, aspect kept (the grab delivers the resize first).
    const QImage shown = pictureBox.grab().toImage();
    QCOMPARE(pictureBox.Picture(), bytes);
    QCOMPARE(pictureBox.ShownImage().size(), kept);
    // The kept width is centred, so its left edge is (900-450)/2 = 225 in the wide box. The pixel
    // just inside the edge must be red and the one two pixels outside must not; for the 120-wide
    // box the edge is 0, so only the inside pixel is checked.
    const QPoint centre(box.width() / 2, box.height() / 2);
    QCOMPARE(QColor(shown.pixel(centre)), QColor(Qt::red));
    const QPoint left((box.width() - kept.width()) / 2, centre.y());
    QCOMPARE(QColor(shown.pixel(left + QPoint(1, 0))), QColor(Qt::red));
    if (left.x() > 1) QVERIFY(QColor(shown.pixel(left - QPoint(2, 0))) != QColor(Qt::red));
}

void TestUiControls::pictureBoxAnimation_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("animates");
    QTest::newRow("several frames animate") << 4 << true;
    QTest::newRow("one frame has nothing to animate") << 1 << false;
    QTest::newRow("no frames: nothing to animate") << 0 << false;
}

void TestUiControls::pictureBoxAnimation() {
    QFETCH(int, frames);
    QFETCH(bool, animates);
    PictureBox box;
    QList<QImage> images;
    for (int i = 0; i < frames; ++i) {
        QImage frame(20, 20, QImage::Format_RGB32);
        // The frames are filled with different reds (0, 40, 80, 120), so any two frames can be
        // told apart.
        frame.fill(QColor(i * 40, 0, 0));
        images << frame;
    }
    // Setting frames alone does not start the animation.
    box.SetAnimationFrames(images, 10);
    QVERIFY(!box.IsAnimating());
    box.StartAnimation();
    box.StartAnimation();  // starting a running animation changes nothing
    QCOMPARE(box.IsAnimating(), animates);
    if (animates) {
        // Once the frame index has moved off 0, the shown image must be exactly the image at that
        // index.
        QTRY_VERIFY(box.CurrentFrame() != 0);
        QCOMPARE(box.ShownImage(), images.at(box.CurrentFrame()));
    }
    box.StopAnimation();
    QVERIFY(!box.IsAnimating());
    const int stoppedAt = box.CurrentFrame();
    QTest::qWait(50);
    // Stopping the animation keeps the current frame instead of resetting it.
    QCOMPARE(box.CurrentFrame(), stoppedAt);  // the frame in sight stays
}

// ---- Label ----

void TestUiControls::labelCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << QStringLiteral("当前暂无歌词") << 1;
    // The caption round-trips exactly, but the displayed text has no carriage returns; this
    // caption has four line breaks, giving five lines. An empty caption counts as one line.
    QTest::newRow("CR LF lines kept exactly")
        << QStringLiteral("字体名称：\r\n\r\n字体大小：\r\n\r\n字体样式：") << 5;
    QTest::newRow("empty") << QString() << 1;
}

void TestUiControls::labelCaption() {
    QFETCH(QString, caption);
    QFETCH(int, lines);
    Label label;
    label.SetCaption(StringToText(caption));
    QCOMPARE(label.CaptionString(), caption);
    QCOMPARE(label.Caption(), StringToText(caption));
    QCOMPARE(label.text().count('\n') + 1, lines);
    QVERIFY(!label.text().contains('\r'));
}

void TestUiControls::pressesStayWithTheControl_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("reported");
    // addRow formats each row name, giving a left-press row and a right-press row for each control
    // kind.
    for (const char* kind : {"label", "picture box", "frame"}) {
        QTest::addRow("%s: left press reported", kind) << kind << Qt::LeftButton << 1;
        QTest::addRow("%s: right press not", kind) << kind << Qt::RightButton << 0;
    }
}

void TestUiControls::pressesStayWithTheControl() {
    QFETCH(QString, kind);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, reported);
    // The control is a child of a ShapeFrame. A press on the control, left or right, must not
    // raise the parent's leftPressed, while a press on the parent's own area at (150, 50), outside
    // the child at 10..59 by 10..29, does.
    ShapeFrame parent;
    parent.resize(200, 100);
    QSignalSpy parentPressed(&parent, &ShapeFrame::leftPressed);
    QWidget* control = nullptr;
    std::unique_ptr<QSignalSpy> pressed;
    if (kind == "label") {
        auto* label = new Label(&parent);
        pressed = std::make_unique<QSignalSpy>(label, &Label::leftPressed);
        control = label;
    } else if (kind == "picture box") {
        auto* box = new PictureBox(&parent);
        pressed = std::make_unique<QSignalSpy>(box, &PictureBox::leftPressed);
        control = box;
    } else {
        auto* frame = new ShapeFrame(&parent);
        pressed = std::make_unique<QSignalSpy>(frame, &ShapeFrame::leftPressed);
        control = frame;
    }
    control->setGeometry(10, 10, 50, 20);
    QTest::mousePress(control, button, {}, QPoint(5, 5));
    QCOMPARE(pressed->count(), reported);
    QCOMPARE(parentPressed.count(), 0);
    QTest::mousePress(&parent, Qt::LeftButton, {}, QPoint(150, 50));
    QCOMPARE(parentPressed.count(), 1);
}

// ---- PictureButton ----

void TestUiControls::pictureButtonAssets_data() {
    QTest::addColumn<QString>("asset");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a drawn asset") << "pause.svg" << true;
    QTest::newRow("a missing asset draws nothing") << "missing.svg" << false;
}

void TestUiControls::pictureButtonAssets() {
    QFETCH(QString, asset);
    QFETCH(bool, valid);
    // A missing asset must log a warning that matches its name; the test fails if no such warning
    // is logged.
    if (!valid) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(asset));
    PictureButton button(asset, true);
    button.resize(30, 30);
    QCOMPARE(button.HasPicture(), valid);
    // The button shows a pointing-hand cursor and clicks whether or not its picture loaded, but a
    // disabled button does not click.
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);  // a disabled button does not click
}

void TestUiControls::controlOperations() {
    QWidget parent;
    auto* child = new Label(&parent);
    // A negative top stays as given. SetLeft changes only x, and SetWidth changes only the width.
    child->setGeometry(430, -3, 248, 216);
    QCOMPARE(Left(*child), 430);
    SetLeft(*child, 182);
    QCOMPARE(child->geometry(), QRect(182, -3, 248, 216));
    SetWidth(*child, 90);
    QCOMPARE(child->geometry(), QRect(182, -3, 90, 216));
    SetWidth(*child, -4);
    // A negative width reads back as 0.
    QCOMPARE(Width(*child), 0);
    // Visibility and disabled state are the control's own, though its window is hidden.
    QVERIFY(Visible(*child));
    SetVisible(*child, false);
    QVERIFY(!Visible(*child));
    SetVisible(*child, true);
    QVERIFY(Visible(*child));
    // The parent is disabled, yet Disabled on the child stays false until the child itself is
    // disabled.
    parent.setEnabled(false);
    QVERIFY(!Disabled(*child));
    SetDisabled(*child, true);
    QVERIFY(Disabled(*child));
    // Text put on the clipboard reads back unchanged, including non-Latin characters and the
    // space.
    PutOnClipboard(Utf8ToText("夜空 林一"));
    QCOMPARE(ClipboardText(), Utf8ToText("夜空 林一"));
}

QTEST_MAIN(TestUiControls)
#include "tst_uicontrols.moc"
