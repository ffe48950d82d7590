// The download button against a recording server on loopback, into a desktop under a temporary
// HOME: what lands in the folder, what the user is told, and which requests went out.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "favourites/SongDownload.h"
#include "http/RecordingServer.h"
#include "platform/CodePage.h"

using namespace lumora;
using lumora::test::ClosedPortUrl;
using lumora::test::RecordingServer;

namespace {

// Records the message boxes; the desktop is the default one, under the test's HOME.
class RecordingDownloadView : public DownloadView {
public:
    void ShowMessage(const Text& title, const Text& text) override {
        messages.append(TextToUtf8(title) + "|" + TextToUtf8(text));
    }
    QByteArrayList messages;  // "title|text" in UTF-8
};

const QByteArray kDone("信息：|歌曲下载完毕，在您的桌面上！");
const QByteArray kFailed("信息：|歌曲下载失败");
const QByteArray kExists("信息：|歌曲文件已存在");

// Every entry of a folder, hidden ones (a left-over temporary file) included.
QStringList Entries(const QString& folder) {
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

private:
    QString Desktop() const { return home_.path() + "/Desktop"; }
    QString Folder() const { return Desktop() + "/下载的歌曲"; }
    CurrentSong Song(const QByteArray& link, const QByteArray& title, const QByteArray& artist) {
        CurrentSong song;
        song.songLink = link;
        song.title = title;
        song.artist = artist;
        return song;
    }

    QTemporaryDir home_;
    RecordingServer server_;
};

void TestSongDownload::initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + "/.config"));
    QCOMPARE(RecordingDownloadView().DesktopFolder(), Desktop());
    QVERIFY(server_.Start());
}

void TestSongDownload::init() {
    QDir(Desktop()).removeRecursively();
}

void TestSongDownload::download_data() {
    QTest::addColumn<QByteArray>("link");   // "%HOST%": the server; "CLOSED": nobody listening
    QTest::addColumn<QByteArray>("reply");  // body of /reply
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("file");  // the folder's one entry, or none

    const QByteArray mp3("ID3\x03\x00\x00\x00\x00\x00\x00\xFF\xFB\x90\x00 tail", 19);
    const QByteArray title = Utf8ToText("晴天雨");
    const QByteArray artist = Utf8ToText("歌手甲");
    const QString name = QStringLiteral("晴天雨 - 歌手甲.mp3");
    QTest::newRow("first download: folder and file with the bytes")
        << QByteArray("http://%HOST%/reply") << mp3 << title << artist << kDone << name;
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
    if (link == "CLOSED") link = ClosedPortUrl() + "song.mp3";
    const int before = server_.Hits();
    RecordingDownloadView view;
    DownloadSong(Song(link, title, artist), view);

    QCOMPARE(view.messages, QByteArrayList{message});
    QCOMPARE(Entries(Desktop()), QStringList{"下载的歌曲"});
    QCOMPARE(Entries(Folder()), file.isEmpty() ? QStringList() : QStringList{file});
    if (!file.isEmpty()) {
        QFile saved(Folder() + "/" + file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), reply);
    }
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
        QVERIFY(kind == "folder" ? QDir().mkdir(path) : QFile::link(Folder() + "/nowhere", path));
    }
    server_.SetReply(200, "audio/mpeg", "second bytes");
    const int before = server_.Hits();
    DownloadSong(song, view);

    QCOMPARE(view.messages, QByteArrayList{kExists});
    QCOMPARE(server_.Hits(), before);
    QCOMPARE(Entries(Folder()), QStringList{"Song - Singer.mp3"});
    if (kind == "song") {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("first bytes"));
    }
}

void TestSongDownload::folderBlockedByAFile() {
    QVERIFY(QDir().mkpath(Desktop()));
    QFile blocker(Folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    const int before = server_.Hits();
    RecordingDownloadView view;
    DownloadSong(Song(server_.Url("/reply"), "Song", "Singer"), view);

    QCOMPARE(view.messages, QByteArrayList{kFailed});
    QCOMPARE(server_.Hits(), before);
    QVERIFY(QFileInfo(Folder()).isFile());
    QCOMPARE(QFileInfo(Folder()).size(), qint64(12));
}

QTEST_GUILESS_MAIN(TestSongDownload)
#include "tst_songdownload.moc"
