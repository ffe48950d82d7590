// The download button against a recording server on loopback, into a desktop under a temporary
// HOME: what lands in the folder, what the user is told, and which requests went out; file names
// made from hostile or overlong titles; a disk that fills up; slow servers waited for while bytes
// move, stalled ones given up; the window closed while the song arrives, which is written to disk
// as it comes.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "favourites/SongDownload.h"
#include "http/RecordingServer.h"
#include "platform/CodePage.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::ClosedPortUrl;
using lumora::test::LocalServer;
using lumora::test::RecordingServer;

namespace {

// Records the message boxes; the desktop is the default one, under the test's HOME.
class RecordingDownloadView : public DownloadView {
public:
    // Joins title and text with "|" after converting both to UTF-8, so a test can compare every
    // message box shown against kDone, kFailed or kExists in a single list comparison.
    void ShowMessage(const Text& title, const Text& text) override {
        messages.append(TextToUtf8(title) + "|" + TextToUtf8(text));
    }
    // One entry per ShowMessage call, in call order; tests expect exactly one entry per finished
    // download, or none when the window was closed.
    QByteArrayList messages;  // "title|text" in UTF-8
};

// The three outcomes the tests expect: song saved, download failed, and an entry of that name
// already in the folder.
const QByteArray kDone("信息：|歌曲下载完毕，在您的桌面上！");
const QByteArray kFailed("信息：|歌曲下载失败");
const QByteArray kExists("信息：|歌曲文件已存在");

// A view whose window the test closes.
class ClosingDownloadView : public RecordingDownloadView {
public:
    // DownloadSong reads this through the view; the test's timer flips `closed` while the download
    // is still running.
    bool WindowClosed() const override { return closed; }
    bool closed = false;
};

// /paced?total=T&first=F&ms=M&sized=0|1: T bytes "x", the first F at once, the rest spread
// evenly over M ms; with Content-Length when sized. Counts what really went out, and stops
// early when the client hangs up or the test ends.
class PacedServer {
public:
    bool Start() {
        server_.server().Get("/paced", [this](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.get_param_value("total"));
            const size_t first = std::stoul(req.get_param_value("first"));
            const int ms = std::stoi(req.get_param_value("ms"));
            constexpr int kSteps = 100;
            // Called with the number of bytes already sent. Example with total 40000, first 100,
            // ms 6000: at offset 0 it sends 100 bytes at once. After that, each call waits 60 ms
            // and sends (40000 - 100) / 100 = 399 bytes, so the rest arrives over about 6 s.
            auto provide = [this, total, first, ms](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                // Until `first` bytes have gone out, the whole first piece is sent without a
                // pause, trimmed if total is smaller.
                size_t size = std::min(total - offset, first);
                if (offset >= first) {
                    // Sleeps in 10 ms slices so that `stopping_` cuts a long pause short. With ms
                    // 4000000, each pause is 40000 ms, which is what makes the "stalled" row
                    // stall.
                    for (int waited = 0; waited < ms / kSteps && !stopping_; waited += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    // At least one byte per step, so a small remainder still makes progress
                    // instead of writing zero bytes for ever.
                    size = std::min(total - offset, std::max<size_t>(1, (total - first) / kSteps));
                }
                // Returning false ends the response early, so a handler does not keep writing
                // while the test is shutting the server down.
                if (stopping_) return false;
                const std::string piece(size, 'x');
                // A failed write means the client has hung up. `sent_` only counts bytes the sink
                // accepted.
                if (!sink.write(piece.data(), piece.size())) return false;
                sent_ += size;
                return true;
            };
            // With sized=1 the length is announced up front; otherwise the body is chunked, so the
            // client cannot know the size in advance.
            if (req.get_param_value("sized") == "1") {
                res.set_content_provider(total, "audio/mpeg",
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider("audio/mpeg", provide);
            }
        });
        return server_.Start();
    }
    // Sets the flag before stopping, so a handler in its pause loop returns within about 10 ms
    // instead of sleeping out the whole pause.
    ~PacedServer() {
        stopping_ = true;
        server_.Stop();
    }
    QByteArray Url(qint64 total, qint64 first, int ms, bool sized) const {
        return server_.Url("/paced?total=" + QByteArray::number(total) +
                           "&first=" + QByteArray::number(first) + "&ms=" + QByteArray::number(ms) +
                           "&sized=" + (sized ? "1" : "0"));
    }
    // Lets a test check that the client stopped reading before the whole body was sent.
    qint64 Sent() const { return sent_; }

private:
    LocalServer server_;
    // Atomic because the handler runs on the server's threads while the test thread reads and
    // writes these.
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> sent_{0};
};

// The largest file this process holds open inside `folder`, temporary files without a name
// included (they show as "folder/#inode (deleted)").
qint64 LargestOpenFileIn(const QString& folder) {
    // -1 when the process holds no file open in the folder.
    qint64 largest = -1;
    // Each entry is a link to an open descriptor. A deleted file's target does not exist, and
    // QDir::System is what lists such broken links.
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files);
    while (fds.hasNext()) {
        const QString fd = fds.next();
        // The trailing "/" keeps a sibling folder whose name merely starts with the same text from
        // matching.
        if (!QFile::symLinkTarget(fd).startsWith(folder + "/")) continue;
        struct stat info {};
        // stat on the /proc path follows the link to the open file itself, so it gives the current
        // size even of a file with no name.
        if (::stat(QFile::encodeName(fd).constData(), &info) == 0)
            largest = std::max<qint64>(largest, info.st_size);
    }
    return largest;
}

// Every entry of a folder, hidden ones (a left-over temporary file) included.
QStringList Entries(const QString& folder) {
    // Hidden and system entries are included so that a left-over temporary file or dangling link
    // also counts as an entry.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace

class TestSongDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void download_data();
    void download();
    void entryAlreadyThere_data();
    void entryAlreadyThere();
    void folderBlockedByAFile();
    void fileName_data();
    void fileName();
    void diskFullLeavesNothing_data();
    void diskFullLeavesNothing();
    void slowSongIsWaitedForWhileBytesMove_data();
    void slowSongIsWaitedForWhileBytesMove();
    void closeDuringDownloadEndsItWithSongOnDiskSoFar();

private:
    QString Desktop() const { return home_.path() + "/Desktop"; }
    // The folder that DownloadSong creates on the desktop and saves songs into.
    QString Folder() const { return Desktop() + "/下载的歌曲"; }
    // Only the link, title and artist are set; the other fields of CurrentSong keep their
    // defaults.
    CurrentSong Song(const QByteArray& link, const QByteArray& title, const QByteArray& artist) {
        CurrentSong song;
        song.songLink = link;
        song.title = title;
        song.artist = artist;
        return song;
    }

    // Serves as HOME for the whole run and is removed when the test object is destroyed.
    QTemporaryDir home_;
    RecordingServer server_;
};

void TestSongDownload::initTestCase() {
    QVERIFY(home_.isValid());
    // Set before anything reads the environment, so the desktop lookup resolves inside the
    // temporary directory.
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + "/.config"));
    // Confirms the default desktop is the temporary one, so no test writes to the real desktop.
    QCOMPARE(RecordingDownloadView().DesktopFolder(), Desktop());
    QVERIFY(server_.Start());
}

void TestSongDownload::init() {
    // Every test starts with no desktop at all, so each row can check that the folder gets
    // created.
    QDir(Desktop()).removeRecursively();
}

void TestSongDownload::download_data() {
    QTest::addColumn<QByteArray>("link");   // "%HOST%": the server; "CLOSED": nobody listening
    QTest::addColumn<QByteArray>("reply");  // body of /reply
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("file");  // the folder's one entry, or none

    // The explicit length of 19 keeps the bytes after the first NUL; the pointer-only constructor
    // would stop at that NUL.
    const QByteArray mp3("ID3\x03\x00\x00\x00\x00\x00\x00\xFF\xFB\x90\x00 tail", 19);
    // Song fields hold code-page text, so the UTF-8 literals are converted first.
    const QByteArray title = Utf8ToText("晴天雨");
    const QByteArray artist = Utf8ToText("歌手甲");
    const QString name = QStringLiteral("晴天雨 - 歌手甲.mp3");
    QTest::newRow("first download: folder and file with the bytes")
        << QByteArray("http://%HOST%/reply") << mp3 << title << artist << kDone << name;
    // A link with JSON-style escaped slashes must still be requested as plain "/reply", which the
    // check on the request target at the end of the test enforces.
    QTest::newRow("escaped slashes requested plain")
        << QByteArray(R"(http:\/\/%HOST%\/reply)") << mp3 << title << artist << kDone << name;
    QTest::newRow("404: no file, failure told")
        << QByteArray("http://%HOST%/status/404") << mp3 << title << artist << kFailed << QString();
    QTest::newRow("empty body: no file, failure told")
        << QByteArray("http://%HOST%/reply") << QByteArray() << title << artist << kFailed
        << QString();
    QTest::newRow("unreachable server: no file, failure told")
        << QByteArray("CLOSED") << mp3 << title << artist << kFailed << QString();
    QTest::newRow("server closing mid-body: no file, failure told")
        << QByteArray("http://%HOST%/cut") << mp3 << title << artist << kFailed << QString();
    QTest::newRow("empty link: no file, failure told")
        << QByteArray() << mp3 << title << artist << kFailed << QString();
    QTest::newRow("slashes in title and artist stay in the folder")
        << QByteArray("http://%HOST%/reply") << mp3 << QByteArray("AC/DC") << QByteArray("../up")
        << kDone << QStringLiteral("AC_DC - .._up.mp3");
    QTest::newRow("control characters become _")
        << QByteArray("http://%HOST%/reply") << mp3 << QByteArray("a\tb\x01") << QByteArray("c\x7F")
        << kDone << QStringLiteral("a_b_ - c_.mp3");
    // 100 characters of 3 UTF-8 bytes each make 300 bytes. The expected 77 characters give 231 + 3
    // + 9 + 4 = 247 bytes for the whole name.
    const QByteArray longTitle = Utf8ToText(QByteArray("晴").repeated(100));
    QTest::newRow("title too long for a file name: shortened before the request")
        << QByteArray("http://%HOST%/reply") << mp3 << longTitle << artist << kDone
        << QString(77, QChar(0x6674)) + QStringLiteral(" - 歌手甲.mp3");
}

void TestSongDownload::download() {
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, artist);
    QFETCH(QByteArray, message);
    QFETCH(QString, file);

    server_.SetReply(200, "audio/mpeg", reply);
    link.replace("%HOST%", server_.HostPort());
    // Replaced only after the %HOST% substitution, since "CLOSED" contains no placeholder.
    if (link == "CLOSED") link = ClosedPortUrl() + "song.mp3";
    // The server is shared by all tests, so requests are counted from a baseline.
    const int before = server_.Hits();
    RecordingDownloadView view;
    DownloadSong(Song(link, title, artist), view);

    QCOMPARE(view.messages, QByteArrayList{message});
    // The folder is expected even for failed rows, including the empty link, and nothing else may
    // appear on the desktop.
    QCOMPARE(Entries(Desktop()), QStringList{"下载的歌曲"});
    // Hidden entries count too, so a failure must not leave a temporary file behind.
    QCOMPARE(Entries(Folder()), file.isEmpty() ? QStringList() : QStringList{file});
    if (!file.isEmpty()) {
        QFile saved(Folder() + "/" + file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), reply);
    }
    // Also true for the escaped-slashes row: exactly one request went out, with the plain path.
    if (link.contains("reply")) {
        QCOMPARE(server_.Hits() - before, 1);
        QCOMPARE(server_.Last().target, QByteArray("/reply"));
    }
}

void TestSongDownload::entryAlreadyThere_data() {
    QTest::addColumn<QString>("kind");

    QTest::newRow("the song downloaded before") << "song";
    QTest::newRow("a folder of that name") << "folder";
    QTest::newRow("a dangling link of that name") << "link";
}

void TestSongDownload::entryAlreadyThere() {
    QFETCH(QString, kind);

    server_.SetReply(200, "audio/mpeg", "first bytes");
    const CurrentSong song = Song(server_.Url("/reply"), "Song", "Singer");
    const QString path = Folder() + "/Song - Singer.mp3";
    RecordingDownloadView view;
    if (kind == "song") {
        DownloadSong(song, view);
        QCOMPARE(view.messages, QByteArrayList{kDone});
        view.messages.clear();
    } else {
        QVERIFY(QDir().mkpath(Folder()));
        // The link points at a missing file, so a check that follows links would see nothing
        // there. The download must still report the name as taken.
        QVERIFY(kind == "folder" ? QDir().mkdir(path) : QFile::link(Folder() + "/nowhere", path));
    }
    server_.SetReply(200, "audio/mpeg", "second bytes");
    const int before = server_.Hits();
    DownloadSong(song, view);

    QCOMPARE(view.messages, QByteArrayList{kExists});
    // No request may be sent once the name is taken, so the existence check comes before any
    // network traffic.
    QCOMPARE(server_.Hits(), before);
    QCOMPARE(Entries(Folder()), QStringList{"Song - Singer.mp3"});
    if (kind == "song") {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The earlier song is kept; the second reply's bytes never replace it.
        QCOMPARE(saved.readAll(), QByteArray("first bytes"));
    }
}

void TestSongDownload::folderBlockedByAFile() {
    QVERIFY(QDir().mkpath(Desktop()));
    QFile blocker(Folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // 12 bytes, which the size check at the end of the test uses to show the file was left
    // untouched.
    blocker.write("not a folder");
    blocker.close();
    const int before = server_.Hits();
    RecordingDownloadView view;
    DownloadSong(Song(server_.Url("/reply"), "Song", "Singer"), view);

    QCOMPARE(view.messages, QByteArrayList{kFailed});
    // When the folder cannot be made, the download fails without requesting anything.
    QCOMPARE(server_.Hits(), before);
    QVERIFY(QFileInfo(Folder()).isFile());
    QCOMPARE(QFileInfo(Folder()).size(), qint64(12));
}

void TestSongDownload::fileName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("name");
    const QString sun = QStringLiteral("晴");
    const QString rain = QStringLiteral("雨");
    QTest::newRow("right-to-left override cannot turn the name around")
        << QStringLiteral("evil\u202Egpj") << QStringLiteral("x")
        << QStringLiteral("evil_gpj - x.mp3");
    QTest::newRow("embeddings, isolates and marks replaced")
        << QStringLiteral("a\u202Ab\u2066c\u2069d\u200Ee\u200Ff\u061Cg")
        << QStringLiteral("\u202Bh\u202C") << QStringLiteral("a_b_c_d_e_f_g - _h_.mp3");
    // Each of these characters is a surrogate pair in UTF-16, but each becomes a single "_", so
    // "t" is followed by two underscores, not four.
    QTest::newRow("format characters beyond the first plane replaced whole")
        << QString::fromUcs4(U"t\U000E0001\U000E0063") << QStringLiteral("s")
        << QStringLiteral("t__ - s.mp3");
    QTest::newRow("terminal escape cannot reach a terminal")
        << QStringLiteral("\x1B[31mred") << QStringLiteral("x")
        << QStringLiteral("_[31mred - x.mp3");
    QTest::newRow("long title shortened, artist kept")
        << sun.repeated(100) << QStringLiteral("歌手甲")
        << sun.repeated(77) + QStringLiteral(" - 歌手甲.mp3");
    QTest::newRow("long artist shortened, title kept")
        << QStringLiteral("歌手甲") << rain.repeated(100)
        << QStringLiteral("歌手甲 - ") + rain.repeated(77) + QStringLiteral(".mp3");
    // 40 + 40 characters give 120 + 3 + 120 + 4 = 247 bytes. One more title character would make
    // 250.
    QTest::newRow("both long: both shortened")
        << sun.repeated(100) << rain.repeated(100)
        << sun.repeated(40) + QStringLiteral(" - ") + rain.repeated(40) + QStringLiteral(".mp3");
    // U+1D11E takes 4 UTF-8 bytes and two UTF-16 units. 60 of them give 240 + 8 = 248 bytes, and
    // the cut never falls between the two halves of a pair.
    QTest::newRow("four-byte characters never split")
        << QString::fromUcs4(U"\U0001D11E").repeated(70) << QStringLiteral("a")
        << QString::fromUcs4(U"\U0001D11E").repeated(60) + QStringLiteral(" - a.mp3");
    // 200 + 3 + 41 + 4 = 248 bytes, which is kept whole.
    QTest::newRow("a name that fits stays whole")
        << QString(200, QChar('t')) << QString(41, QChar('a'))
        << QString(200, QChar('t')) + QStringLiteral(" - ") + QString(41, QChar('a')) + ".mp3";
}

void TestSongDownload::fileName() {
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, name);
    const QString made = SongFileName(StringToText(title), StringToText(artist));
    QCOMPARE(made, name);
    // Measured in the file-name encoding, because the limit applies to the bytes the file system
    // stores.
    QVERIFY(QFile::encodeName(made).size() <= kMaxSongFileNameBytes);
}

void TestSongDownload::diskFullLeavesNothing_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("sized");
    QTest::newRow("file size limit, announced length") << QStringLiteral("rlimit") << true;
    QTest::newRow("file size limit, chunked") << QStringLiteral("rlimit") << false;
    QTest::newRow("200 KB file system as the desktop") << QStringLiteral("tmpfs") << true;
}

void TestSongDownload::diskFullLeavesNothing() {
    QFETCH(QString, limit);
    QFETCH(bool, sized);
    PacedServer server;
    QVERIFY(server.Start());
    QVERIFY(QDir().mkpath(Desktop()));
    const QByteArray desktop = QFile::encodeName(Desktop());
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    if (limit == QStringLiteral("tmpfs")) {
        if (::mount("tmpfs", desktop.constData(), "tmpfs", 0, "size=200k") != 0)
            QSKIP("mounting a small file system is not permitted here");
    } else {
        // Writes beyond the limit fail as on a full disk (EFBIG) instead of raising SIGXFSZ.
        ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered; the hard limit stays, so the saved value can be restored
        // afterwards.
        const rlimit small{200 * 1024, before.rlim_max};
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    RecordingDownloadView view;
    // 600 KB sent all at once (first equals total, no pause), three times the 200 KB allowed.
    DownloadSong(Song(server.Url(600 * 1024, 600 * 1024, 0, sized), "Big", "Song"), view);
    // Listed before the mount is undone: after unmounting, whatever was written to the small file
    // system would no longer be visible at that path.
    const QStringList left = Entries(Folder());
    if (limit == QStringLiteral("tmpfs")) {
        // The limits are undone before the comparisons, because a failing QCOMPARE returns at once
        // and would leave the mount or limit in place.
        QVERIFY(::umount(desktop.constData()) == 0);
    } else {
        QVERIFY(setrlimit(RLIMIT_FSIZE, &before) == 0);
    }
    QCOMPARE(view.messages, QByteArrayList{kFailed});
    // Neither a partial song nor a temporary file may remain after the disk fills.
    QCOMPARE(left, QStringList());
}

void TestSongDownload::slowSongIsWaitedForWhileBytesMove_data() {
    QTest::addColumn<int>("sendMs");
    QTest::addColumn<bool>("sized");
    QTest::addColumn<QByteArray>("message");
    // 40,000 bytes over several seconds, far below any rate a size-based time limit would ask.
    QTest::newRow("slow with an announced length: kept") << 6000 << true << kDone;
    QTest::newRow("slow without a length: kept") << 6000 << false << kDone;
    // 100 bytes, then nothing for 40 s: given up after the 15 s without progress.
    QTest::newRow("stalled: given up") << 4000000 << true << kFailed;
}

void TestSongDownload::slowSongIsWaitedForWhileBytesMove() {
    QFETCH(int, sendMs);
    QFETCH(bool, sized);
    QFETCH(QByteArray, message);
    PacedServer server;
    QVERIFY(server.Start());
    RecordingDownloadView view;
    QElapsedTimer clock;
    clock.start();
    DownloadSong(Song(server.Url(40000, 100, sendMs, sized), "Paced", "Song"), view);
    const qint64 tookMs = clock.elapsed();
    QCOMPARE(view.messages, QByteArrayList{message});
    // Whole when kept; when stalled, given up after the no-progress limit and not before.
    if (message == kDone) {
        QCOMPARE(QFileInfo(Folder() + "/Paced - Song.mp3").size(), qint64(40000));
        // Taking at least half the send time shows the body really was paced and the client waited
        // for it.
        QVERIFY2(tookMs >= sendMs / 2, QByteArray::number(tookMs).constData());
    } else {
        // The lower bound shows the client did not give up before its no-progress limit; the upper
        // bound, below the server's 40 s pause, shows it did not wait the pause out.
        QVERIFY2(tookMs >= 14000 && tookMs < 30000, QByteArray::number(tookMs).constData());
    }
    QCOMPARE(Entries(Folder()),
             message == kDone ? QStringList{QStringLiteral("Paced - Song.mp3")} : QStringList());
}

void TestSongDownload::closeDuringDownloadEndsItWithSongOnDiskSoFar() {
    PacedServer server;
    QVERIFY(server.Start());
    // The 1.5 MiB after the first 512 KiB comes in 100 steps of 15728 bytes, one every 600 ms.
    constexpr qint64 kTotal = 2 * 1024 * 1024;
    constexpr qint64 kFirst = 512 * 1024;
    ClosingDownloadView view;
    qint64 onDisk = -1;
    // While the rest trickles in, the first half megabyte is in the temporary file already;
    // then the window is closed.
    QTimer look;
    // The slot runs only while DownloadSong processes events. Without that, `closed` stays false
    // and the check after the download fails.
    QObject::connect(&look, &QTimer::timeout, [&] {
        // Measured through the open descriptor, since the temporary file may have no name in the
        // folder.
        onDisk = LargestOpenFileIn(Folder());
        if (onDisk >= kFirst) view.closed = true;
    });
    look.start(50);
    DownloadSong(Song(server.Url(kTotal, kFirst, 60000, true), "Long", "Song"), view);
    QVERIFY(view.closed);
    // Half a megabyte already on disk shows the song is written as it arrives rather than held in
    // memory.
    QVERIFY(onDisk >= kFirst);
    QCOMPARE(view.messages, QByteArrayList());
    QCOMPARE(Entries(Folder()), QStringList());
    // Fewer bytes than the total went out, so closing the window stopped the transfer instead of
    // letting it run to the end.
    QVERIFY(server.Sent() < kTotal);
}

QTEST_GUILESS_MAIN(TestSongDownload)
#include "tst_songdownload.moc"
