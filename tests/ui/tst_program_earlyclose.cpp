// The program closed while it is still starting, as a user who changes their mind or a session
// that ends at once would: the created handler is held up by a slow or a silent service, and the
// window's close or a SIGTERM comes half a second into that wait. The close still happens, and
// gcsz.ini keeps the user's style and scgq.ini the user's rows byte for byte. Favourites that
// cannot be saved (a read-only folder, a file beyond the row bound) are said once on the tip line,
// and their file is left as it was.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "StartupService.h"
#include "favourites/Favourites.h"
#include "favourites/FavouritesFile.h"
#include "platform/CodePage.h"
#include "platform/IniProfile.h"
#include "support/FileContent.h"
#include "support/ReadOnlyDirectory.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/Transport.h"

using namespace lumora;
using lumora::test::ReadFile;
using lumora::test::StartupService;
using lumora::test::WriteFile;

namespace {

// What a user's files hold after some runs: two favourites and a style far from the form's.
QByteArray UserFavourites() {
    return Utf8ToText(
        "[Rect]\r\nRows=2\r\nCols=8\r\n[Setting]\r\nWidth=199\r\nHeight=300\r\n[Cols]\r\n"
        "Width0=90\r\nName0=歌曲名称\r\nWidth1=90\r\nName1=歌手名称\r\n[0]\r\n0=晴天\r\n1=林夏\r\n"
        "2=http://h/1.mp3\r\n3=http://h/1.jpg\r\n4=夏日\r\n5=\r\n6=128\r\n7=\r\n[1]\r\n0=雨夜\r\n"
        "1=Mara\r\n2=http://h/2.mp3\r\n3=http://h/2.jpg\r\n4=Night\r\n5=\r\n6=320\r\n7=\r\n");
}

QByteArray UserStyle() {
    return Utf8ToText(
        "[GECI]\r\n字体型号=2\r\n字体大小=5\r\n字体加粗=假\r\n字体选中=真\r\n字体下划线=真\r\n"
        "文字颜色1=16711680\r\n文字颜色2=255\r\n文字颜色3=65280\r\n文字渐变=2\r\n");
}

// The favourites file from its first row section on: what the user's rows are in it.
QByteArray RowSections(const QByteArray& file) {
    return file.mid(file.indexOf("\r\n[0]\r\n"));
}

enum class CloseBy { kWindow, kSignal };

}  // namespace

class ProgramEarlyCloseTest : public QObject {
    Q_OBJECT
private slots:
    void closeDuringStartKeepsTheUsersFiles_data();
    void closeDuringStartKeepsTheUsersFiles();
    void unsaveableFavouritesSaidOnceAndLeftAlone_data();
    void unsaveableFavouritesSaidOnceAndLeftAlone();
};

void ProgramEarlyCloseTest::closeDuringStartKeepsTheUsersFiles_data() {
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("slow service, window closed") << 3000 << CloseBy::kWindow;
    QTest::newRow("slow service, SIGTERM") << 3000 << CloseBy::kSignal;
    QTest::newRow("silent service, window closed") << -1 << CloseBy::kWindow;
    QTest::newRow("silent service, SIGTERM") << -1 << CloseBy::kSignal;
}

void ProgramEarlyCloseTest::closeDuringStartKeepsTheUsersFiles() {
    QFETCH(int, answerAfterMs);
    QFETCH(CloseBy, closeBy);
    StartupService service(answerAfterMs);
    QVERIFY(service.Start());
    QTemporaryDir data;
    const QString favourites = FavouritesPath(data.path());
    const QString style = data.filePath(QStringLiteral("gcsz.ini"));
    WriteFile(favourites, UserFavourites());
    WriteFile(style, UserStyle());

    Program program(std::make_unique<ProgramState>(), service.HostPort(), data.path());
    MainWindow* window = &program.window();
    // Half a second into the wait for the playlist, from outside, as a click or a signal comes.
    std::thread closer([&service, closeBy, window] {
        if (!service.WaitForRequest(30000)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (closeBy == CloseBy::kSignal) {
            ::kill(::getpid(), SIGTERM);
        } else {
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        }
    });
    program.Start();
    closer.join();
    QTRY_VERIFY_WITH_TIMEOUT(program.Closed(), 30000);
    QCOMPARE(ReadProfileString(favourites, "Rect", "Rows"), Text("2"));
    QCOMPARE(RowSections(ReadFile(favourites)), RowSections(UserFavourites()));
    QCOMPARE(ReadFile(style), UserStyle());
}

void ProgramEarlyCloseTest::unsaveableFavouritesSaidOnceAndLeftAlone_data() {
    QTest::addColumn<bool>("beyondRowBound");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("more rows than the bound") << true;
}

void ProgramEarlyCloseTest::unsaveableFavouritesSaidOnceAndLeftAlone() {
    QFETCH(bool, beyondRowBound);
    test::ReadOnlyDirectory data;
    const QString path = FavouritesPath(data.path());
    QByteArray content = UserFavourites();
    if (beyondRowBound) {
        content = "[Rect]\r\nRows=" + QByteArray::number(kMaxFavouriteRows + 1) + "\r\nCols=8\r\n";
        for (int i = 0; i <= kMaxFavouriteRows; ++i)
            content += "[" + QByteArray::number(i) + "]\r\n0=t" + QByteArray::number(i) + "\r\n";
    }
    WriteFile(path, content);
    if (!beyondRowBound && !data.MakeReadOnly())
        QSKIP("write access to a folder cannot be taken away here");

    {
        Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data.path());
        program.Start();
        Label* tip = program.window().音乐播放外形框->提示;
        const QString volume = TextToString(VolumeTip(100));
        QCOMPARE(tip->text(), volume);  // nothing said before anything changes

        CurrentSong& song = program.state().song;
        song.title = "added";
        song.pictureUrl = "http://h/added.jpg";
        program.favourites().AddFavourite();
        QCOMPARE(tip->text(), TextToString(CannotSaveFavouritesTip()));
        QTRY_COMPARE_WITH_TIMEOUT(tip->text(), volume, 5000);
        song.title = "added too";
        program.favourites().AddFavourite();
        program.favourites().ClearFavourites();
        QCOMPARE(tip->text(), volume);  // once a run

        program.window().close();
        QVERIFY(program.Closed());
    }
    QVERIFY(ReadFile(path) == content);
}

QTEST_MAIN(ProgramEarlyCloseTest)
#include "tst_program_earlyclose.moc"
