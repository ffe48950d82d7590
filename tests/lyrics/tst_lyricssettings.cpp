// The lyrics style settings: gcsz.ini read into the settings panel and applied to the strip, the
// panel saved into the file with its nine keys, and the apply button 设置2 with its pauses.
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "lyrics/LyricsSettings.h"
#include "lyrics/LyricsStripStyle.h"
#include "platform/CodePage.h"
#include "support/FileContent.h"
#include "ui/ColourPicker.h"
#include "ui/ControlOps.h"
#include "ui/DropDownList.h"
#include "ui/SettingsPanel.h"

using namespace lumora;
using lumora::test::ReadFile;
using lumora::test::WriteFile;

namespace {

// Spells a flag for the call log.
QString Word(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Writes down every style call, in order, as UTF-8. When `onRedraw` is set, each Redraw posts it
// to run once the event loop gets control.
class RecordingStrip : public LyricsStripStyle {
public:
    // The face is turned from Text into a QString, so the log can be compared with Chinese
    // literals.
    void SetFont(const Text& face, int size, bool bold, bool italic, bool underline) override {
        log.append(QStringLiteral("SetFont %1 %2 %3 %4 %5")
                       .arg(TextToString(face))
                       .arg(size)
                       .arg(Word(bold), Word(italic), Word(underline)));
    }
    void SetTextColors(int colour1, int colour2, int outline, int kind) override {
        log.append(QStringLiteral("SetTextColors %1 %2 %3 %4")
                       .arg(colour1)
                       .arg(colour2)
                       .arg(outline)
                       .arg(kind));
    }
    // singleShot with 0 only queues onRedraw. It runs when the event loop next handles events, so
    // the log shows whether the code under test let events run between its steps.
    void Redraw() override {
        log.append(QStringLiteral("Redraw"));
        if (onRedraw) QTimer::singleShot(0, onRedraw);
    }
    QStringList log;
    std::function<void()> onRedraw;
};

// The expected file bytes are built with this, from UTF-8 literals.
QByteArray Gbk(const char* utf8) {
    return Utf8ToText(utf8);
}

// The file after the first run with the panel untouched.
const char* const kFirstRunFile =
    "[GECI]\r\n字体型号=1\r\n字体大小=1\r\n字体加粗=真\r\n字体选中=假\r\n字体下划线=假\r\n"
    "文字颜色1=255\r\n文字颜色2=65535\r\n文字颜色3=0\r\n文字渐变=1\r\n";

// 微软雅黑, 60, bold and underline, red, blue and black, three-colour gradient, as a Windows
// program writes it: GBK bytes, CR LF.
const QByteArray kWindowsFile(
    "[GECI]\r\n"
    "\xD7\xD6\xCC\xE5\xD0\xCD\xBA\xC5=2\r\n"
    "\xD7\xD6\xCC\xE5\xB4\xF3\xD0\xA1=5\r\n"
    "\xD7\xD6\xCC\xE5\xBC\xD3\xB4\xD6=\xD5\xE6\r\n"
    "\xD7\xD6\xCC\xE5\xD1\xA1\xD6\xD0=\xBC\xD9\r\n"
    "\xD7\xD6\xCC\xE5\xCF\xC2\xBB\xAE\xCF\xDF=\xD5\xE6\r\n"
    "\xCE\xC4\xD7\xD6\xD1\xD5\xC9\xAB"
    "1=255\r\n"
    "\xCE\xC4\xD7\xD6\xD1\xD5\xC9\xAB"
    "2=16711680\r\n"
    "\xCE\xC4\xD7\xD6\xD1\xD5\xC9\xAB"
    "3=0\r\n"
    "\xCE\xC4\xD7\xD6\xBD\xA5\xB1\xE4=2\r\n");

// Loading kWindowsFile must give these calls, with CR LF or with LF line breaks alike.
const QStringList kWindowsFileStyle{"SetFont 微软雅黑 60 true false true",
                                    "SetTextColors 255 16711680 0 2", "Redraw"};

}  // namespace

class TestLyricsSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void load_data();
    void load();
    void noFileLeavesPanelAndStrip();
    void firstRunSaveWritesPanelDefaults();
    void applyClick();
    void saveKeepsTheRestOfTheFile();

private:
    // A fresh directory for each test function, made in init. Replacing the pointer destroys the
    // previous directory, which is removed with its files.
    std::unique_ptr<QTemporaryDir> dir_;
};

// QTest calls init before every test function, so no gcsz.ini carries over between tests.
void TestLyricsSettings::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestLyricsSettings::load_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("style");

    // On the first-run file, item 1 of each list means 楷体 and size 40, and only bold is checked.
    QTest::newRow("first-run file")
        << Gbk(kFirstRunFile)
        << QStringList{"SetFont 楷体 40 true false false", "SetTextColors 255 65535 0 1", "Redraw"};
    QTest::newRow("written by a Windows program, GBK with CR LF")
        << kWindowsFile << kWindowsFileStyle;
    QTest::newRow("the same with LF line breaks")
        << QByteArray(kWindowsFile).replace("\r\n", "\n") << kWindowsFileStyle;
    // Both 9 here and 5 in kWindowsFile give 60, the last size.
    QTest::newRow("字体大小 9 selects the last size")
        << Gbk("[GECI]\r\n字体大小=9\r\n")
        << QStringList{"SetFont 黑体 60 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    // 2.7 is cut to 2, so the face is 微软雅黑 and the size keeps item 0, which is 30.
    QTest::newRow("字体型号 2.7 reads as item 2")
        << Gbk("[GECI]\r\n字体型号=2.7\r\n")
        << QStringList{"SetFont 微软雅黑 30 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    // Only 真 checks a box. The next row shows that 1 and true leave bold unchecked.
    QTest::newRow("字体加粗 1 does not check")
        << Gbk("[GECI]\r\n字体加粗=1\r\n")
        << QStringList{"SetFont 黑体 30 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    QTest::newRow("字体加粗 true does not check")
        << Gbk("[GECI]\r\n字体加粗=true\r\n")
        << QStringList{"SetFont 黑体 30 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    // Every missing key reads as 0: the first face and size, no box checked, all colours 0 and
    // gradient 0.
    QTest::newRow("only [GECI]: first items, nothing checked, black, no gradient")
        << QByteArray("[GECI]\r\n")
        << QStringList{"SetFont 黑体 30 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    QTest::newRow("empty file reads as only [GECI]")
        << QByteArray()
        << QStringList{"SetFont 黑体 30 false false false", "SetTextColors 0 0 0 0", "Redraw"};
    // A negative index gives an empty face and size 0, and the gradient kind -1 reaches the strip
    // as it is.
    QTest::newRow("negative indexes select nothing")
        << Gbk("[GECI]\r\n字体型号=-1\r\n字体大小=-5\r\n文字渐变=-1\r\n")
        << QStringList{"SetFont  0 false false false", "SetTextColors 0 0 0 -1", "Redraw"};
    // The section name matches in any case, and blanks and quotes around names and values are
    // dropped. 字体选中 is what turns italic on here.
    QTest::newRow("names in any case, blanks and quotes around values")
        << Gbk("[geci]\r\n 字体型号 = \"2\" \r\n字体选中='真'\r\n")
        << QStringList{"SetFont 微软雅黑 30 false true false", "SetTextColors 0 0 0 0", "Redraw"};
    // 255.9 reads as 255, a word as 0, and "65280px" as its leading number.
    QTest::newRow("colours as a real, as words, with a tail")
        << Gbk("[GECI]\r\n文字颜色1=255.9\r\n文字颜色2=red\r\n文字颜色3=65280px\r\n")
        << QStringList{"SetFont 黑体 30 false false false", "SetTextColors 255 0 65280 0",
                       "Redraw"};
}

// The file is written into the settings' own path before Load reads it.
void TestLyricsSettings::load() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, style);
    SettingsPanel panel;
    RecordingStrip strip;
    LyricsSettings settings(panel, strip, dir_->path());
    WriteFile(settings.Path(), file);
    settings.Load();
    QCOMPARE(strip.log, style);
}

// Without a file, Load calls nothing on the strip, keeps the panel's choice of item 2 and creates
// no file.
void TestLyricsSettings::noFileLeavesPanelAndStrip() {
    SettingsPanel panel;
    panel.字体型号->SetSelectedIndex(2);
    RecordingStrip strip;
    LyricsSettings settings(panel, strip, dir_->path());
    settings.Load();
    QCOMPARE(strip.log, QStringList());
    QCOMPARE(panel.字体型号->SelectedIndex(), 2);
    QVERIFY(!QFile::exists(settings.Path()));
}

// The file is gcsz.ini in the given directory. Saving the untouched panel writes exactly
// kFirstRunFile.
void TestLyricsSettings::firstRunSaveWritesPanelDefaults() {
    SettingsPanel panel;
    RecordingStrip strip;
    LyricsSettings settings(panel, strip, dir_->path());
    QCOMPARE(settings.Path(), dir_->filePath(QStringLiteral("gcsz.ini")));
    QVERIFY(settings.Save());
    QCOMPARE(ReadFile(settings.Path()), Gbk(kFirstRunFile));
    QCOMPARE(strip.log, QStringList());  // saving applies nothing
}

// The panel is set to the style kWindowsFile describes, placed at left 182 and shown.
void TestLyricsSettings::applyClick() {
    SettingsPanel panel;
    SetLeft(panel, 182);
    panel.show();
    panel.字体型号->SetSelectedIndex(2);
    panel.字体大小->SetSelectedIndex(5);
    panel.字体加粗->setChecked(true);
    panel.字体倾斜->setChecked(false);
    panel.字体下划线->setChecked(true);
    panel.颜色选择器1->SetColour(255);
    panel.颜色选择器2->SetColour(16711680);
    panel.颜色选择器3->SetColour(0);
    panel.文字渐变->SetSelectedIndex(2);

    RecordingStrip strip;
    LyricsSettings settings(panel, strip, dir_->path());
    // Events queued by each redraw run in the pause after it, before the next step.
    strip.onRedraw = [&] {
        // Writes down whether gcsz.ini already exists at the moment the queued event runs.
        strip.log.append(QFile::exists(settings.Path()) ? "event, file saved" : "event");
    };
    settings.OnApplyClicked();

    // The font is applied and redrawn, then events run, then the colours are applied and redrawn,
    // then events run again. Both events see no file yet, so saving comes after the second pause.
    QCOMPARE(strip.log, (QStringList{"SetFont 微软雅黑 60 true false true", "Redraw", "event",
                                     "SetTextColors 255 16711680 0 2", "Redraw", "event"}));
    // The panel is saved byte for byte as the Windows program writes it: GBK with CR LF.
    QCOMPARE(ReadFile(settings.Path()), kWindowsFile);
    // After applying, the panel is moved from left 182 to 430 and hidden.
    QCOMPARE(Left(panel), 430);
    QVERIFY(panel.isHidden());
}

// Comments, blank lines, other sections and unknown keys stay where they are. 文字渐变 is rewritten in
// its own line. The missing keys are added after the section's last key, extra=keep, before the
// section's comment.
void TestLyricsSettings::saveKeepsTheRestOfTheFile() {
    SettingsPanel panel;
    RecordingStrip strip;
    LyricsSettings settings(panel, strip, dir_->path());
    WriteFile(settings.Path(), Gbk("; 我的设置\r\n[Other]\r\nx=1\r\n\r\n[GECI]\r\n文字渐变=0\r\n"
                                   "extra=keep\r\n; 注释\r\n[Tail]\r\ny=2\r\n"));
    QVERIFY(settings.Save());
    QCOMPARE(ReadFile(settings.Path()),
             Gbk("; 我的设置\r\n[Other]\r\nx=1\r\n\r\n[GECI]\r\n文字渐变=1\r\nextra=keep\r\n"
                 "字体型号=1\r\n字体大小=1\r\n字体加粗=真\r\n字体选中=假\r\n字体下划线=假\r\n"
                 "文字颜色1=255\r\n文字颜色2=65535\r\n文字颜色3=0\r\n; 注释\r\n[Tail]\r\ny=2\r\n"));
}

// QTEST_MAIN makes the application object that the settings panel's widgets need.
QTEST_MAIN(TestLyricsSettings)
#include "tst_lyricssettings.moc"
