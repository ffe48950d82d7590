// Songs that cannot be played, one after another, on the whole program (offscreen) with the real
// player and a service on loopback whose song-link answers are slow, never come, are empty or name
// streams that are not there. The radio must not start a song inside the start of another, must
// wait longer and longer between automatic advances and say so on the tip line, and must still
// take a click on the next-song button at once.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/CodePage.h"
#include "service/SongAdvance.h"
#include "support/LocalServer.h"
#include "ui/Label.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/Transport.h"

using namespace lumora;
using lumora::test::LocalServer;

namespace {

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An address on the stack of whoever calls it: deeper calls give lower addresses.
[[gnu::noinline]] std::uintptr_t StackMark() {
    volatile char mark = 0;
    return reinterpret_cast<std::uintptr_t>(&mark);
}

// The real player, noting how deep in the stack each song is handed to it, and whether a click of
// the test was being handled then.
class ObservedPlayer : public MediaPlayer {
public:
    void OpenUrl(const Text& url) override {
        (clicking ? clickMarks : tickMarks).append(StackMark());
        MediaPlayer::OpenUrl(url);
    }
    bool clicking = false;
    QList<std::uintptr_t> tickMarks;
    QList<std::uintptr_t> clickMarks;
};

enum class SongLink { Slow, Silent, Empty, MissingStream };

}  // namespace

Q_DECLARE_METATYPE(SongLink)

class TestFailingSongs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failingSongs_data();
    void failingSongs();
    void cleanupTestCase() { server_.Stop(); }

private:
    QList<qint64> SongLinkTimes() {
        std::lock_guard lock(mutex_);
        return songLinkTimes_;
    }

    LocalServer server_;
    std::mutex mutex_;
    QList<qint64> songLinkTimes_;
    std::atomic<SongLink> mode_{SongLink::Empty};
    std::atomic<bool> stopping_{false};
};

void TestFailingSongs::initTestCase() {
    auto& s = server_.server();
    // One id: every song refills the playlist, whose scan lets window messages run.
    s.Get("/dev/api/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"songlist":[{"id":1,"type":0}]})", "text/html");
    });
    s.Get("/data/music/songlink", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            songLinkTimes_.append(NowMs());
        }
        const std::string missing =
            "http:\\/\\/" + server_.HostPort().toStdString() + "\\/mp3\\/missing.mp3";
        const std::string answer =
            R"({"songName":"Gone","artistId":"1","songLink":")" + missing + R"(","showLink":""})";
        switch (mode_.load()) {
            case SongLink::Slow:
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                res.set_content(answer, "text/html");
                break;
            case SongLink::Silent:
                // Longer than the client waits; cut short when the test ends.
                for (int i = 0; i < 30 && !stopping_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                res.set_content(answer, "text/html");
                break;
            case SongLink::Empty:
                res.set_content("", "text/html");
                break;
            case SongLink::MissingStream:
                res.set_content(answer, "text/html");
                break;
        }
    });
    s.Get("/data/music/songinfo", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "text/html");
    });
    s.Get("/mp3/missing.mp3", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such song", "text/plain");
    });
    QVERIFY(server_.Start());
}

void TestFailingSongs::failingSongs_data() {
    QTest::addColumn<SongLink>("songLink");
    QTest::newRow("song-link answers take 0.6 s") << SongLink::Slow;
    QTest::newRow("song-link answers never come") << SongLink::Silent;
    QTest::newRow("song-link answers are empty") << SongLink::Empty;
    QTest::newRow("streams are missing (404)") << SongLink::MissingStream;
}

void TestFailingSongs::failingSongs() {
    QFETCH(SongLink, songLink);
    mode_ = songLink;
    stopping_ = false;
    {
        std::lock_guard lock(mutex_);
        songLinkTimes_.clear();
    }
    QTemporaryDir data;
    auto player = std::make_unique<ObservedPlayer>();
    ObservedPlayer* observed = player.get();
    Program program(
        std::make_unique<ProgramState>(std::make_unique<HttpRequest>(), nullptr, std::move(player)),
        server_.HostPort(), data.path());
    // A silent answer is given up after a second rather than the usual ten.
    program.state().http->SetTimeouts(0, 5000, 1000, 1000);
    PlayerView& view = *program.window().音乐播放外形框;
    const auto click = [&] {
        observed->clicking = true;
        view.下一曲->click();
        observed->clicking = false;
    };

    click();
    // Songs 2 to 5 follow by themselves; song k fails and the advance then waits WaitAfter(k).
    QTRY_VERIFY_WITH_TIMEOUT(SongLinkTimes().size() >= 5, 90000);
    const QList<qint64> times = SongLinkTimes();
    for (int k = 2; k <= 4; ++k) {
        const qint64 gap = times[k] - times[k - 1];
        QVERIFY2(
            gap >= SongAdvance::WaitAfter(k),
            qPrintable(
                QStringLiteral("song %1 followed song %2 after %3 ms").arg(k + 1).arg(k).arg(gap)));
    }
    // The fifth failure: eight seconds, and the tip line says so.
    QTRY_COMPARE_WITH_TIMEOUT(view.提示->text(),
                              TextToString(AdvanceWaitTip(5, SongAdvance::WaitAfter(5) / 1000)),
                              30000);
    QCOMPARE(SongLinkTimes().size(), 5);

    // A click does not wait: the song-link request goes out before the click returns.
    click();
    QCOMPARE(SongLinkTimes().size(), 6);
    QCOMPARE(view.提示->text(), TextToString(VolumeTip(100)));

    // Every song the ticks started was handed over from the same depth: none inside another.
    QVERIFY(observed->tickMarks.size() >= 4);
    const auto [low, high] =
        std::minmax_element(observed->tickMarks.begin(), observed->tickMarks.end());
    QVERIFY2(
        *high - *low < 512,
        qPrintable(QStringLiteral("songs started %1 bytes deeper").arg(qulonglong(*high - *low))));
    stopping_ = true;  // lets a silent handler still waiting go
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The player reads numbers the C way; QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    TestFailingSongs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_failingsongs.moc"
