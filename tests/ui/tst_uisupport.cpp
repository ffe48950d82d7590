// The X11 arguments, the table of font faces and the drawn assets.
#include <QApplication>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTest>

#include "platform/FontFaces.h"
#include "ui/Assets.h"
#include "ui/Platform.h"

using namespace lumora;

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows
// that the slot of the same name then runs once per row.
class TestUiSupport : public QObject {
    Q_OBJECT
private slots:
    void x11Arguments_data();
    void x11Arguments();
    void fontFaces_data();
    void fontFaces();
    void installingTwiceAddsNothing();
    void assets_data();
    void assets();
    void missingAssetRendersNothing();
    void playingIndicatorFrames();
};

// The first given argument is kept as the program name and everything after it is dropped, so
// "wayland" and "--x" vanish and "-platform xcb" is added. With no arguments the name "lumora" is
// used.
void TestUiSupport::x11Arguments_data() {
    QTest::addColumn<QList<QByteArray>>("given");
    QTest::addColumn<QList<QByteArray>>("passed");
    QTest::newRow("program name only")
        << QList<QByteArray>{"/opt/lumora"} << QList<QByteArray>{"/opt/lumora", "-platform", "xcb"};
    QTest::newRow("other arguments are dropped")
        << QList<QByteArray>{"lumora", "-platform", "wayland", "--x"}
        << QList<QByteArray>{"lumora", "-platform", "xcb"};
    QTest::newRow("no arguments at all")
        << QList<QByteArray>{} << QList<QByteArray>{"lumora", "-platform", "xcb"};
}

void TestUiSupport::x11Arguments() {
    QFETCH(QList<QByteArray>, given);
    QFETCH(QList<QByteArray>, passed);
    // The pointers point into the buffers of `given`, which stays alive for the whole test. Taking
    // each argument by non-const reference lets data() return the writable char* that argv holds.
    std::vector<char*> argv;
    for (QByteArray& argument : given)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    X11Arguments arguments(static_cast<int>(given.size()), argv.data());
    QCOMPARE(arguments.argc(), passed.size());
    for (int i = 0; i < arguments.argc(); ++i)
        QCOMPARE(QByteArray(arguments.argv()[i]), passed[i]);
    // Like main's own argv, the list must end with a null pointer at index argc().
    QCOMPARE(arguments.argv()[arguments.argc()], nullptr);
}

// Each row pairs a face a design may ask for with the family expected to be installed for it. An
// empty family means no installed family is expected.
void TestUiSupport::fontFaces_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");  // what the face draws with on this desktop
    QTest::newRow("微软雅黑 is WenQuanYi Micro Hei") << "微软雅黑"
                                                     << "WenQuanYi Micro Hei";
    QTest::newRow("黑体 is WenQuanYi Zen Hei") << "黑体"
                                               << "WenQuanYi Zen Hei";
    QTest::newRow("楷体 is AR PL UKai") << "楷体"
                                        << "AR PL UKai CN";
    QTest::newRow("宋体 is AR PL UMing") << "宋体"
                                         << "AR PL UMing CN";
    QTest::newRow("Tahoma is DejaVu Sans") << "Tahoma"
                                           << "DejaVu Sans";
    QTest::newRow("an installed family is itself") << "DejaVu Serif"
                                                   << "DejaVu Serif";
    QTest::newRow("an unknown face has none") << "无此字体"
                                              << "";
}

// The substitutes are installed before each row is checked. For a known face, the test also checks
// that the font really resolves to that family and that 20 is kept as a pixel size. For example,
// DesignFont("Tahoma", 20) draws in DejaVu Sans at 20 pixels.
void TestUiSupport::fontFaces() {
    QFETCH(QString, face);
    QFETCH(QString, family);
    InstallFontSubstitutes();
    QCOMPARE(InstalledFamily(face), family);
    // An unknown face has no family to compare the resolved font with.
    if (family.isEmpty()) return;
    QCOMPARE(QFontInfo(DesignFont(face, 20)).family(), family);
    QCOMPARE(DesignFont(face, 20).pixelSize(), 20);
}

// A second install must leave Qt's substitute list for the face unchanged. That list must match
// FontSubstitutes in the same order once both are lower-cased.
void TestUiSupport::installingTwiceAddsNothing() {
    InstallFontSubstitutes();
    const QStringList once = QFont::substitutes(QStringLiteral("楷体"));
    InstallFontSubstitutes();
    QCOMPARE(QFont::substitutes(QStringLiteral("楷体")), once);
    QStringList expected;
    for (const QString& family : FontSubstitutes(QStringLiteral("楷体")))
        expected << family.toLower();
    QStringList registered;
    for (const QString& family : once)
        registered << family.toLower();  // Qt keeps them in lower case
    QCOMPARE(registered, expected);
    QVERIFY(FontSubstitutes(QStringLiteral("无此字体")).isEmpty());
}

void TestUiSupport::assets_data() {
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QSize>("size");
    for (const char* name : {"settings.svg", "download.svg", "volume.svg"})
        QTest::newRow(name) << name << QSize(20, 20);
    for (const char* name : {"play.svg", "pause.svg", "next.svg", "heart-outline.svg",
                             "heart-filled.svg", "similar.svg"})
        QTest::newRow(name) << name << QSize(30, 30);
    // The sizes that are not square catch a width and height swapped by RenderAsset.
    QTest::newRow("favourites-tab.svg") << "favourites-tab.svg" << QSize(12, 40);
    QTest::newRow("lyrics.svg") << "lyrics.svg" << QSize(20, 19);
    QTest::newRow("cover.svg") << "cover.svg" << QSize(70, 70);
    QTest::newRow("icon.svg") << "icon.svg" << QSize(32, 32);
}

void TestUiSupport::assets() {
    QFETCH(QString, asset);
    QFETCH(QSize, size);
    const QImage image = RenderAsset(asset, size.width(), size.height());
    QCOMPARE(image.size(), size);
    // This counts pixels with any alpha. More than a tenth of the area must be drawn, so with
    // integer division a 30x30 asset needs over 90 pixels and 20x19 needs over 38. The count is
    // printed on failure.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(drawn > size.width() * size.height() / 10, qPrintable(QString::number(drawn)));
}

void TestUiSupport::missingAssetRendersNothing() {
    // The test fails unless a warning matching "missing.svg" is emitted. A zero width gives a null
    // image even for an asset that exists.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing.svg"));
    QVERIFY(RenderAsset(QStringLiteral("missing.svg"), 20, 20).isNull());
    QVERIFY(RenderAsset(QStringLiteral("pause.svg"), 0, 20).isNull());
}

void TestUiSupport::playingIndicatorFrames() {
    const QList<QImage> frames = PlayingIndicatorFrames();
    QCOMPARE(frames.size(), 8);
    for (const QImage& frame : frames)
        QCOMPARE(frame.size(), QSize(20, 20));
    // Each frame must differ from the one before it. The last and first frames are not compared.
    for (int i = 1; i < frames.size(); ++i)
        QVERIFY(frames[i] != frames[i - 1]);
    QCOMPARE(DefaultCoverPicture().size(), QSize(70, 70));
    QVERIFY(WindowIcon().availableSizes().contains(QSize(32, 32)));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUiSupport)
#include "tst_uisupport.moc"
