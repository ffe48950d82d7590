// The channel queue: which song plays, how the cursor moves, when the list is refilled, what
// the chooser and the next-song button do to the controls. Against a real HTTP server.
#include <QCoreApplication>
#include <QTest>
#include <map>
#include <mutex>

#include "RecordingQueueView.h"
#include "http/HttpRequest.h"
#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "service/ChannelCatalogue.h"
#include "service/CurrentSong.h"
#include "service/PlayQueue.h"
#include "service/RadioService.h"
#include "service/SongAdvance.h"
#include "service/SongIdQueue.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::LocalServer;
using lumora::test::RecordingQueueView;

namespace {

Text T(const char* utf8) {
    return Utf8ToText(utf8);
}

// Records what the queue asks of the player instead of playing.
class RecordingPlayer : public MediaPlayer {
public:
    // OpenUrl and SetVolume only append their argument, so each test reads back, in order, every
    // URL and volume the queue passed.
    void OpenUrl(const Text& url) override { opened.append(url); }
    void SetVolume(const Text& volume) override { volumes.append(volume); }
    TextList opened;
    TextList volumes;
};

// Builds the playlist answer the queue scans for ids: {7, 8} ends in
// [{"id":7,"type":0},{"id":8,"type":0}]}}.
std::string PlaylistAnswer(const std::vector<int>& ids) {
    std::string answer = R"({"error_code":22000,"result":{"songlist":[)";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) answer += ",";
        answer += R"({"id":)" + std::to_string(ids[i]) + R"(,"type":0})";
    }
    return answer + "]}}";
}

}  // namespace

// The server's handlers run on its own thread, so playlists_ and requests_ are only touched under
// mutex_; service_ and playQueue_ are rebuilt in init from the members declared before them.
class TestPlayQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void playNextInQueue_data();
    void playNextInQueue();
    void refillThenNextPlaysSecondOfNewList();
    void selectChannel_data();
    void selectChannel();
    void nextSongLeavesFavouritesForDefaultChannel();
    void hearts_data();
    void hearts();
    void choicesDuringAStartFollowIt_data();
    void choicesDuringAStartFollowIt();
    void startPlaybackOpensOnlyWebStreams_data();
    void startPlaybackOpensOnlyWebStreams();

private:
    void SetPlaylist(const std::string& channel, const std::vector<int>& ids) {
        std::lock_guard lock(mutex_);
        playlists_[channel] = ids;
    }
    // Counts the recorded request targets that start with prefix; rfind(prefix, 0) == 0 is the
    // starts-with test.
    int Requests(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& target : requests_)
            n += target.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The songlink handler hands out this URL as the song's link, so a test expects SongUrl(id)
    // among the opened URLs when id was played.
    Text SongUrl(int id) { return server_.Url("/mp3/" + QByteArray::number(id) + ".mp3"); }

    LocalServer server_;
    std::mutex mutex_;
    std::map<std::string, std::vector<int>> playlists_;
    std::vector<std::string> requests_;

    HttpRequest http_;
    CurrentSong song_;
    SongIdQueue queue_;
    RecordingQueueView view_;
    RecordingPlayer player_;
    std::unique_ptr<RadioService> service_;
    std::unique_ptr<PlayQueue> playQueue_;
};

void TestPlayQueue::initTestCase() {
    auto& server = server_.server();
    // Serves the playlist of the channel named by the id parameter; a channel with no playlist set
    // gets {}, which holds no ids.
    server.Get("/dev/api/", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        requests_.push_back(req.target);
        auto it = playlists_.find(req.get_param_value("id"));
        res.set_content(it == playlists_.end() ? std::string("{}") : PlaylistAnswer(it->second),
                        "text/html");
    });
    // Each songIds value gets a song titled "Song <id>" whose link is SongUrl(id); std::stoi needs
    // the id to be numeric.
    server.Get("/data/music/songlink", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(req.target);
        }
        const std::string id = req.get_param_value("songIds");
        res.set_content(
            R"({"songName":"Song )" + id +
                R"(","artistId":"1","artistName":"Band","albumId":1,"albumName":"Album","lrcLink":"","time":30,"songLink":")" +
                SongUrl(std::stoi(id)).toStdString() + R"(","showLink":"","rate":128,"size":1})",
            "text/html");
    });
    server.Get("/data/music/songinfo", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(req.target);
        }
        // Every song of this server shares one album cover.
        res.set_content(R"({"songPicRadio":"http:\/\/127.0.0.1:1\/album.jpg@s_1"})", "text/html");
    });
    QVERIFY(server_.Start());
}

// Runs before every test function and data row, so each starts with no playlists, an empty request
// log, the default channel, a fresh view and player record, and a new service and queue.
void TestPlayQueue::init() {
    {
        std::lock_guard lock(mutex_);
        playlists_.clear();
        requests_.clear();
    }
    song_ = CurrentSong{};
    queue_ = SongIdQueue{};
    queue_.channelId = kDefaultChannelId;
    view_ = RecordingQueueView{};
    player_.opened.clear();
    player_.volumes.clear();
    // The service is pointed at the local server's HostPort, so every request in these tests lands
    // in the handlers above.
    service_ = std::make_unique<RadioService>(http_, song_, queue_, nullptr, server_.HostPort());
    // Built after service_, which it is given, and replaced with it each time so no state carries
    // over.
    playQueue_ = std::make_unique<PlayQueue>(*service_, queue_, song_, player_, view_);
}

void TestPlayQueue::playNextInQueue_data() {
    QTest::addColumn<TextList>("ids");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<int>>("playlist");  // what the service answers now
    QTest::addColumn<int>("played");           // 0: nothing opened
    QTest::addColumn<TextList>("idsAfter");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<int>("timerAfter");
    QTest::addColumn<int>("playlistRequests");

    const QList<int> fresh{7, 8, 9};
    const TextList freshIds{"7", "8", "9"};
    // The cursor is the 1-based place of the id to play: cursor 2 of three plays id 2 and moves to
    // 3 without a refill, since ids remain.
    QTest::newRow("middle of the list: plays it, no refill")
        << TextList{"1", "2", "3"} << 2 << fresh << 2 << TextList{"1", "2", "3"} << 3 << 500 << 0;
    // Playing the last id refetches the channel's list and sets the cursor to 2, so the first
    // fresh id is skipped next time.
    QTest::newRow("last of three: plays it, refills, cursor 2")
        << TextList{"1", "2", "3"} << 3 << fresh << 3 << freshIds << 2 << 500 << 1;
    QTest::newRow("one id: refill right after it starts")
        << TextList{"5"} << 1 << fresh << 5 << freshIds << 2 << 500 << 1;
    // An empty list is fetched first, then its first id, 7, plays.
    QTest::newRow("empty list: refetched, first id plays")
        << TextList{} << 1 << fresh << 7 << freshIds << 2 << 500 << 1;
    // A cursor past the end, or below 1 as in the next row, refetches first and plays the first
    // fresh id.
    QTest::newRow("cursor past a one-id list after its refill: starts afresh")
        << TextList{"4"} << 2 << fresh << 7 << freshIds << 2 << 500 << 1;
    QTest::newRow("cursor below 1: starts afresh")
        << TextList{"1", "2"} << 0 << fresh << 7 << freshIds << 2 << 500 << 1;
    // With nothing to play the progress timer period is set to 0 and the cursor stays at 1.
    QTest::newRow("empty list and empty answer: timer stops, nothing plays")
        << TextList{} << 1 << QList<int>{} << 0 << TextList{} << 1 << 0 << 1;
}

void TestPlayQueue::playNextInQueue() {
    QFETCH(TextList, ids);
    QFETCH(int, cursor);
    QFETCH(QList<int>, playlist);
    QFETCH(int, played);
    QFETCH(TextList, idsAfter);
    QFETCH(int, cursorAfter);
    QFETCH(int, timerAfter);
    QFETCH(int, playlistRequests);
    SetPlaylist(kDefaultChannelId, std::vector<int>(playlist.begin(), playlist.end()));
    queue_.ids = ids;
    queue_.cursor = cursor;
    // A preset volume checks that the queue passes the view's volume position to the player as
    // text, once per start.
    view_.volume = 37;

    playQueue_->PlayNextInQueue();

    QCOMPARE(player_.opened, played ? TextList{SongUrl(played)} : TextList{});
    QCOMPARE(player_.volumes, played ? TextList{"37"} : TextList{});
    QCOMPARE(song_.title, played ? Text("Song " + QByteArray::number(played)) : Text());
    QCOMPARE(view_.indicatorStarts, played ? 1 : 0);
    QCOMPARE(queue_.ids, idsAfter);
    QCOMPARE(queue_.cursor, cursorAfter);
    QCOMPARE(view_.progressPeriod, timerAfter);
    QCOMPARE(Requests("/dev/api/"), playlistRequests);
}

void TestPlayQueue::refillThenNextPlaysSecondOfNewList() {
    SetPlaylist(kDefaultChannelId, {7, 8, 9});
    queue_.ids = {"1", "2", "3"};
    queue_.cursor = 3;
    playQueue_->PlayNextInQueue();
    playQueue_->PlayNextInQueue();
    // Cursor 3 plays id 3 and the refill sets the cursor to 2; the next call plays 8, the second
    // fresh id, and moves it to 3.
    QCOMPARE(player_.opened, (TextList{SongUrl(3), SongUrl(8)}));
    QCOMPARE(queue_.cursor, 3);
}

void TestPlayQueue::selectChannel_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<Text>("caption");  // empty: unchanged
    QTest::addColumn<Text>("channelId");
    QTest::addColumn<int>("played");

    // index is the chooser's row: rows 0, 12, 21, 30 and 39 are headings, 44 is the last item and
    // 45 lies outside the catalogue.
    QTest::newRow("热歌 plays its first id") << 1 << T("热歌") << Text("public_tuijian_rege") << 11;
    QTest::newRow("billboard shows Billboard")
        << 6 << Text("Billboard") << Text("public_tuijian_billboard") << 61;
    QTest::newRow("粤语, the last item") << 44 << T("粤语") << Text("public_yuzhong_yueyu") << 441;
    for (int heading : {0, 12, 21, 30, 39}) {
        QTest::addRow("heading %d only closes the chooser", heading)
            << heading << Text() << Text("public_fengge_yaogun") << 0;
    }
    QTest::newRow("index outside the catalogue is a no-op")
        << 45 << Text() << Text("public_fengge_yaogun") << 0;
}

void TestPlayQueue::selectChannel() {
    QFETCH(int, index);
    QFETCH(Text, caption);
    QFETCH(Text, channelId);
    QFETCH(int, played);
    // Each item's playlist starts with its index times 10 plus 1, so the played id shows which
    // entry was taken: row 1 plays 11, row 44 plays 441.
    for (const ChannelEntry& entry : ChannelCatalogue()) {
        if (!entry.IsHeading())
            SetPlaylist(entry.channelId.toStdString(), {entry.index * 10 + 1, 2, 3});
    }
    queue_.channelId = "public_fengge_yaogun";
    queue_.ids = {"100", "101"};
    queue_.cursor = 2;
    queue_.playMode = RandomPlayMode();
    // Each control starts in the state opposite to the one checked below, so every check shows
    // SelectChannel set it, headings included.
    view_.visible = {{"滑块条1", true},
                     {"组合框1", true},
                     {"标签5", false},
                     {"继续播放", true},
                     {"暂停按钮", false}};
    view_.favouritesPeriod = 500;

    playQueue_->SelectChannel(index);

    QCOMPARE(view_.visible.value("滑块条1"), false);
    QCOMPARE(view_.visible.value("组合框1"), false);
    QCOMPARE(view_.visible.value("标签5"), true);
    QCOMPARE(view_.visible.value("继续播放"), false);
    QCOMPARE(view_.visible.value("暂停按钮"), true);
    QCOMPARE(view_.channelCaption, caption);
    QCOMPARE(queue_.channelId, channelId);
    QCOMPARE(player_.opened, played ? TextList{SongUrl(played)} : TextList{});
    // The cursor reads 2 both after a channel's first id plays and when nothing was chosen.
    QCOMPARE(queue_.cursor, 2);
    // The chooser leaves the play mode and the favourites timer alone.
    QCOMPARE(queue_.playMode, RandomPlayMode());
    QCOMPARE(view_.favouritesPeriod, 500);
    QCOMPARE(Requests("/dev/api/"), played ? 1 : 0);
}

void TestPlayQueue::nextSongLeavesFavouritesForDefaultChannel() {
    SetPlaylist(kDefaultChannelId, {21, 22, 23, 24});
    queue_.channelId = "public_fengge_yaogun";
    queue_.ids = {"1", "2", "3"};
    queue_.cursor = 2;
    queue_.playMode = RandomPlayMode();
    // The favourites timer, width, panel position and controls are preset so the checks below show
    // the click put each back.
    view_.favouritesPeriod = 500;
    view_.width = 658;
    view_.settingsLeft = 182;
    view_.visible = {{"继续播放", true}, {"滑块条1", true}, {"收藏歌曲", false}};
    view_.enabled = {{"下载歌曲", false}};

    playQueue_->NextSongClicked();

    // The next id of the list still held plays, then the default channel's list is loaded
    // without resetting the cursor.
    QCOMPARE(player_.opened, TextList{SongUrl(2)});
    QCOMPARE(queue_.ids, (TextList{"21", "22", "23", "24"}));
    // Cursor 2 played id 2 and moved to 3; the default channel's list then replaced the ids,
    // leaving the cursor at 3.
    QCOMPARE(queue_.cursor, 3);
    QCOMPARE(queue_.channelId, Text(kDefaultChannelId));
    QCOMPARE(view_.channelCaption, T("热歌"));
    QCOMPARE(queue_.playMode, Text());
    QCOMPARE(view_.favouritesPeriod, 0);
    QCOMPARE(view_.width, 432);
    QCOMPARE(view_.settingsLeft, 430);
    QCOMPARE(view_.visible.value("暂停按钮"), true);
    QCOMPARE(view_.visible.value("继续播放"), false);
    QCOMPARE(view_.visible.value("滑块条1"), false);
    QCOMPARE(view_.visible.value("收藏歌曲"), true);
    QCOMPARE(view_.enabled.value("下载歌曲"), true);

    // From the channel queue the channel stays.
    queue_.channelId = "public_fengge_yaogun";
    view_.channelCaption.clear();
    playQueue_->NextSongClicked();
    QCOMPARE(queue_.channelId, Text("public_fengge_yaogun"));
    QCOMPARE(view_.channelCaption, Text());
}

void TestPlayQueue::hearts_data() {
    QTest::addColumn<QList<TextList>>("rows");
    QTest::addColumn<int>("heartShown");  // -1: untouched
    const Text cover = "http://127.0.0.1:1/album.jpg";
    // Builds an eight-cell favourites row with the title in column 0 and the cover link in column
    // 3.
    auto row = [](const Text& title, const Text& picture) {
        return TextList{title, "Band", "link", picture, "Album", "", "", ""};
    };
    QTest::newRow("no favourites: hearts untouched") << QList<TextList>{} << -1;
    QTest::newRow("first of several rows matches")
        << QList<TextList>{row("Song 2", cover), row("Other", "x"), row("More", "y")} << 1;
    QTest::newRow("last row matches")
        << QList<TextList>{row("Other", "x"), row("Song 2", cover)} << 1;
    // A match is decided by the cover link alone: a row with this song's cover counts whatever its
    // title, and the title alone does not.
    QTest::newRow("same cover link, other title: a favourite")
        << QList<TextList>{row("Song 1", cover), row("Song 3", cover)} << 1;
    QTest::newRow("same title, other cover: not a favourite")
        << QList<TextList>{row("Song 2", "http://elsewhere/a.jpg")} << 0;
}

void TestPlayQueue::hearts() {
    QFETCH(QList<TextList>, rows);
    QFETCH(int, heartShown);
    queue_.ids = {"1", "2", "3"};
    queue_.cursor = 2;
    view_.favourites = rows;
    // Cursor 2 plays the song titled Song 2, whose cover is the one every song of this server
    // shares.
    playQueue_->PlayNextInQueue();
    if (heartShown < 0) {
        QVERIFY(!view_.visible.contains("红心歌曲"));
        QVERIFY(!view_.visible.contains("收藏歌曲"));
        return;
    }
    // Otherwise exactly one of the two controls is shown.
    QCOMPARE(view_.visible.value("红心歌曲"), heartShown == 1);
    QCOMPARE(view_.visible.value("收藏歌曲"), heartShown == 0);
}

void TestPlayQueue::choicesDuringAStartFollowIt_data() {
    QTest::addColumn<bool>("click");  // the next-song button; otherwise the channel 80后
    QTest::newRow("next-song button") << true;
    QTest::newRow("channel chosen") << false;
}

// A click that arrives while a song is being started (the playlist scan lets it through) is
// carried out after that start, never inside it; a tick's next song then does not start at all.
void TestPlayQueue::choicesDuringAStartFollowIt() {
    QFETCH(bool, click);
    SetPlaylist(kDefaultChannelId, {7, 8, 9});
    SetPlaylist("public_shiguang_80hou", {4, 5});
    SongAdvance advance;
    // This queue is given the SongAdvance, so its choices can be held back while a start is marked
    // as running.
    PlayQueue queue(*service_, queue_, song_, player_, view_, &advance);
    queue_.ids = {"1", "2"};
    {
        // While starting is in scope a start counts as running; the choice and the tick's
        // PlayNextInQueue arrive during it, and processEvents lets queued work run, yet nothing
        // may open.
        const SongAdvance::Starting starting(advance);
        if (click) {
            queue.NextSongClicked();
        } else {
            queue.SelectChannel(14);
        }
        queue.PlayNextInQueue();
        QCoreApplication::processEvents();
        QCOMPARE(player_.opened, TextList{});
    }
    // Once starting is gone the held choice runs by itself: the click plays id 1 of the list held,
    // chooser row 14 plays 4, the first id of public_shiguang_80hou. A single URL means the tick's
    // song never started; QTRY_COMPARE processes events until this holds or times out.
    QTRY_COMPARE(player_.opened, TextList{SongUrl(click ? 1 : 4)});
}

void TestPlayQueue::startPlaybackOpensOnlyWebStreams_data() {
    QTest::addColumn<Text>("link");
    QTest::addColumn<Text>("opened");
    QTest::newRow("service link with escaped slashes")
        << Text(R"(http:\/\/h\/mp3\/1.mp3)") << Text(R"(http:\/\/h\/mp3\/1.mp3)");
    QTest::newRow("https") << Text("https://h/1.mp3") << Text("https://h/1.mp3");
    // For these device paths, the file URL and the relative path OpenUrl is still called, with
    // empty Text, and the volume is set all the same.
    QTest::newRow("random device: no link") << Text("/dev/urandom") << Text();
    QTest::newRow("zero device as a file URL: no link") << Text("file:///dev/zero") << Text();
    QTest::newRow("relative path: no link") << Text("a.mp3") << Text();
}

void TestPlayQueue::startPlaybackOpensOnlyWebStreams() {
    QFETCH(Text, link);
    QFETCH(Text, opened);
    view_.volume = 55;
    playQueue_->StartPlayback(link);
    QCOMPARE(player_.opened, TextList{opened});
    QCOMPARE(player_.volumes, TextList{"55"});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestPlayQueue test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_playqueue.moc"
