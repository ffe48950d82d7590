// The media player against real MP3 streams served over HTTP on loopback (and local files),
// played with silent audio output. The play state is polled, as the progress ticks poll it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "ToneMp3.h"
#include "platform/CodePage.h"
#include "player/MediaPlayer.h"
#include "player/PlayStates.h"
#include "player/PlayerComponent.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::LocalServer;

namespace {

// The default for PollUntil and the bound of WaitForPosition; a passing test returns long before
// it.
constexpr int kWaitMs = 20000;  // generous bound on any wait for the player

// Converts the UTF-8 literals used as expected texts into the player's Text type.
Text T(const char* utf8) {
    return Utf8ToText(utf8);
}

// Polls the play state until `done` holds or the bound passes; returns the distinct states
// seen, in order, and whether `done` was reached.
struct Polled {
    // Repeats of one state are collapsed. For example, polls reading 9, 9, 3 give {9, 3}, however
    // many polls each state lasted.
    QList<int> states;
    bool reached = false;
};

// qWaitFor processes events between polls, so the player's queued work goes on while this waits.
// The state of the last poll, the one that satisfied `done`, is recorded too.
Polled PollUntil(const MediaPlayer& player, const std::function<bool(int)>& done,
                 int ms = kWaitMs) {
    Polled polled;
    polled.reached = QTest::qWaitFor(
        [&] {
            const int state = player.GetPlayState();
            if (polled.states.isEmpty() || polled.states.last() != state) {
                polled.states.append(state);
            }
            return done(state);
        },
        ms);
    return polled;
}

Polled PollUntilState(const MediaPlayer& player, int wanted) {
    return PollUntil(player, [wanted](int state) { return state == wanted; });
}

// Waits until the position has reached `seconds` while playing.
bool WaitForPosition(const MediaPlayer& player, double seconds) {
    // Both are read in the same poll, so a position left from before the state changed cannot
    // satisfy the wait alone.
    return QTest::qWaitFor(
        [&] { return player.GetPlayState() == 3 && player.GetPosition() >= seconds; }, kWaitMs);
}

}  // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensThenPlays_data();
    void opensThenPlays();
    void failedStreamsEnd_data();
    void failedStreamsEnd();
    void pauseKeepsPositionAndPlayResumes();
    void pauseWhileOpeningHoldsAtStart();
    void resumeGoesOnFromTheHeldPosition();
    void positionFollowsARateChange();
    void playedOutStreamStops_data();
    void playedOutStreamStops();
    void stopThenPlayStartsAgain();
    void setPosition_data();
    void setPosition();
    void volume_data();
    void volume();
    void toggleMuteTwiceRestores_data();
    void toggleMuteTwiceRestores();
    void itemInformation_data();
    void itemInformation();
    void secondOpenUrlReplacesFirst();
    void refusedUrlEndsPlayingStream();
    void operationsBeforeOpenUrlAreSilent();
    void copySharesComponent_data();
    void copySharesComponent();

private:
    // Used by the _data functions, which QtTest calls after initTestCase, so the server is already
    // started.
    Text Url(const char* path) { return server_.Url(path); }

    std::string tone20_, tone6_, short2_, tagged_;  // served; outlive the server
    LocalServer server_;
    QTemporaryDir dir_;
    std::string rateChange_;  // three seconds at 44.1 kHz, then three at 22.05 kHz
    QByteArray localSong_;    // path of a six-second MP3 file
    // Filled in initTestCase and read by failedStreamsEnd_data.
    int refusedPort_ = 0;
    // Created again by init for each test, so no test inherits another test's volume, mute or
    // stream.
    std::shared_ptr<PlayerComponent> component_;
    std::unique_ptr<MediaPlayer> player_;
};

void TestMediaPlayer::initTestCase() {
    // Encoded once for the whole test case; every test serves the same bytes.
    tone20_ = test::EncodeTone(20).toStdString();
    tone6_ = test::EncodeTone(6).toStdString();
    short2_ = test::EncodeTone(2).toStdString();
    // Two separate encodes joined, so the sample rate changes at the seam: 3 s + 3 s gives 6 s of
    // sound.
    rateChange_ = (test::EncodeToneAt(3, 44100) + test::EncodeToneAt(3, 22050)).toStdString();
    // The tag goes in front of an 8 s tone; itemInformation and secondOpenUrlReplacesFirst expect
    // these texts back.
    tagged_ =
        (test::Id3v2Tag("测试之歌", "测试者", "© 2024 Lumora") + test::EncodeTone(8)).toStdString();
    // 6 s at 64 kbit/s is about 48000 bytes, so a smaller result means the encode failed.
    QVERIFY(tone6_.size() > 40000);

    // The handler holds a reference to the string, not a copy, so each request serves what the
    // member holds at that moment.
    auto serve = [](const std::string& body) {
        return [&body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "audio/mpeg");
        };
    };
    server_.server().Get("/tone20.mp3", serve(tone20_));
    server_.server().Get("/tone6.mp3", serve(tone6_));
    server_.server().Get("/short.mp3", serve(short2_));
    server_.server().Get("/tagged.mp3", serve(tagged_));
    server_.server().Get("/ratechange.mp3", serve(rateChange_));
    // HTML with a non-audio content type, for the "not audio" row.
    server_.server().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>no song here</body></html>", "text/html");
    });
    QVERIFY(server_.Start());

    // A port nobody listens on: bound once, then released.
    LocalServer closed;
    QVERIFY(closed.Start());
    // The port is read while bound and kept after Stop, so the "connection refused" row connects
    // to a port with no listener.
    refusedPort_ = closed.port();
    closed.Stop();

    QVERIFY(dir_.isValid());
    // A non-ASCII name with a space checks path handling; kept as UTF-8 bytes for both the path
    // and the file-URL rows.
    localSong_ = dir_.filePath("本地 歌曲.mp3").toUtf8();
    QFile file(QString::fromUtf8(localSong_));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope at the end of this function, before any test
    // opens the file.
    QCOMPARE(file.write(tone6_.data(), qint64(tone6_.size())), qint64(tone6_.size()));
}

void TestMediaPlayer::init() {
    // Silent output whatever sound devices the machine has.
    component_ = PlayerComponent::Create(PlayerComponent::Options{"null"});
    QVERIFY(component_);
    player_ = std::make_unique<MediaPlayer>(component_);
}

void TestMediaPlayer::cleanup() {
    // The player goes first, then the component it was built with.
    player_.reset();
    component_.reset();
}

void TestMediaPlayer::opensThenPlays_data() {
    QTest::addColumn<Text>("url");
    QTest::newRow("http") << Url("/tone6.mp3");
    // Slashes escaped as "\/" must still resolve to the same HTTP address.
    QTest::newRow("service link with escaped slashes")
        << Text(R"(http:\/\/127.0.0.1:)" + QByteArray::number(server_.port()) + R"(\/tone6.mp3)");
    QTest::newRow("scheme in capitals") << Text("HTTP://" + server_.HostPort() + "/tone6.mp3");
    QTest::newRow("local file path") << Utf8ToText(localSong_);
    QTest::newRow("file url") << Utf8ToText("file://" + localSong_);
}

void TestMediaPlayer::opensThenPlays() {
    QFETCH(Text, url);
    player_->OpenUrl(url);
    const Polled polled = PollUntilState(*player_, 3);
    QVERIFY(polled.reached);
    // Opening reads 9 until the first sample plays, never a code that ends the song.
    COMPARE_STATES(polled.states, QList<int>{9, 3});
    QVERIFY(WaitForPosition(*player_, 1.0));
    QVERIFY(player_->GetPosition() < 6.0);
    QVERIFY(qAbs(player_->GetDuration() - 6.0) < 0.5);
    QCOMPARE(player_->GetMediaType(), Text("mp3"));
    // Matches the constant 64 kbit/s that EncodeTone asks LAME for.
    QCOMPARE(player_->GetBitrate(), Text("64 kbit/sec"));
    QCOMPARE(player_->GetPlayerStatus(), T("正在播放"));
    QCOMPARE(player_->GetBufferingProgress(), Text("100"));
}

void TestMediaPlayer::failedStreamsEnd_data() {
    QTest::addColumn<Text>("url");
    // When true, OpenUrl must set state 0 itself, before any event is processed.
    QTest::addColumn<bool>("refusedAtOnce");
    QTest::newRow("not found") << Url("/missing.mp3") << false;
    QTest::newRow("connection refused")
        << Text("http://127.0.0.1:" + QByteArray::number(refusedPort_) + "/tone6.mp3") << false;
    QTest::newRow("not audio") << Url("/page.html") << false;
    QTest::newRow("missing local file") << Utf8ToText(dir_.filePath("none.mp3").toUtf8()) << false;
    // These three rows are rejected by OpenUrl at once; the rows above fail only after opening
    // begins.
    QTest::newRow("ftp refused") << Text("ftp://127.0.0.1/tone6.mp3") << true;
    QTest::newRow("engine generator refused")
        << Text("av://lavfi:sine=frequency=440:duration=5") << true;
    QTest::newRow("empty url refused") << Text() << true;
}

void TestMediaPlayer::failedStreamsEnd() {
    QFETCH(Text, url);
    QFETCH(bool, refusedAtOnce);
    player_->OpenUrl(url);
    if (refusedAtOnce) QCOMPARE(player_->GetPlayState(), 0);
    // A failing stream may settle in either 0 or 10.
    const Polled polled = PollUntil(*player_, [](int state) { return state == 0 || state == 10; });
    QVERIFY(polled.reached);
    // Checked over every state seen on the way, not only the last one.
    QVERIFY2(!polled.states.contains(3), "a stream that cannot be played never plays");
    QCOMPARE(player_->GetPosition(), 0.0);
    QCOMPARE(player_->GetDuration(), 0.0);
    // With nothing read from the stream, the title falls back to the default text.
    QCOMPARE(player_->GetTitle(), T("未知标题"));
    // Play tries the same address again, and it fails the same way.
    player_->Play();
    // After Play, only 0 counts as the end.
    QVERIFY(PollUntil(*player_, [](int state) { return state == 0; }).reached);
}

void TestMediaPlayer::pauseKeepsPositionAndPlayResumes() {
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(WaitForPosition(*player_, 1.0));
    player_->Pause();
    // Pause takes effect within the call; the state is read without waiting.
    QCOMPARE(player_->GetPlayState(), 2);
    const double paused = player_->GetPosition();
    QTest::qWait(800);
    QCOMPARE(player_->GetPlayState(), 2);
    // Over 800 ms, the held position may not drift by more than 10 ms.
    QVERIFY(qAbs(player_->GetPosition() - paused) < 0.01);
    QCOMPARE(player_->GetPlayerStatus(), T("已暂停"));

    player_->Play();
    // Play also takes effect within the call.
    QCOMPARE(player_->GetPlayState(), 3);
    QVERIFY(player_->GetPosition() >= paused - 0.01);
    QVERIFY(WaitForPosition(*player_, paused + 0.5));
    // The upper bound catches a resume that jumps ahead instead of going on.
    QVERIFY(player_->GetPosition() < paused + 10);
}

void TestMediaPlayer::pauseWhileOpeningHoldsAtStart() {
    player_->OpenUrl(Url("/tone20.mp3"));
    // Pause arrives while the state is still 9; the poll waits only for opening to end.
    player_->Pause();
    const Polled polled = PollUntil(*player_, [](int state) { return state != 9; });
    QVERIFY(polled.reached);
    QCOMPARE(player_->GetPlayState(), 2);
    QTest::qWait(600);
    QCOMPARE(player_->GetPlayState(), 2);
    // Held near the start, yet the 20 s duration is already known.
    QVERIFY(player_->GetPosition() < 0.2);
    QVERIFY(qAbs(player_->GetDuration() - 20.0) < 0.5);
}

// The sound a pause cut off is played on resuming: the song goes on from the position it was
// held at, not from where the output's queue had got to.
void TestMediaPlayer::resumeGoesOnFromTheHeldPosition() {
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(WaitForPosition(*player_, 2.0));
    player_->Pause();
    const double held = player_->GetPosition();
    QTest::qWait(500);
    QCOMPARE(player_->GetPosition(), held);
    QElapsedTimer resumed;
    player_->Play();
    resumed.start();
    // How far the position runs ahead of the time since resuming, at its most.
    double ahead = -1;
    // Sampled every 20 ms for 1.5 s, counted only while state 3 is read.
    while (resumed.elapsed() < 1500) {
        QTest::qWait(20);
        const double elapsed = resumed.elapsed() / 1000.0;
        if (player_->GetPlayState() == 3)
            ahead = std::max(ahead, player_->GetPosition() - held - elapsed);
    }
    // ahead = position − held − elapsed. Example: held 2.0, and 0.5 s after Play the position
    // reads 2.45, giving ahead −0.05. Up to 0.3 s of lag is accepted; more than 0.1 s ahead fails.
    QVERIFY2(ahead > -0.3 && ahead < 0.1, QByteArray::number(ahead).constData());
}

// A stream whose sample rate changes midway: each part counts at its own rate.
void TestMediaPlayer::positionFollowsARateChange() {
    player_->OpenUrl(Url("/ratechange.mp3"));
    // The clock starts once playback is under way, so each off carries that first 0.1 s or so;
    // worst keeps the largest in absolute value.
    QVERIFY(WaitForPosition(*player_, 0.1));
    QElapsedTimer playing;
    playing.start();
    double highest = 0;
    double worst = 0;  // the position against the time played, furthest apart
    const Polled polled = PollUntil(*player_, [&](int state) {
        if (state == 3) {
            const double position = player_->GetPosition();
            highest = std::max(highest, position);
            const double off = position - playing.elapsed() / 1000.0;
            if (std::abs(off) > std::abs(worst)) worst = off;
        }
        return state == 1;
    });
    QVERIFY(polled.reached);
    // Counting the 22.05 kHz half at 44.1 kHz would end near 4.5 and fail the lower bound; the
    // upper bound caps overcounting of the 6 s stream.
    QVERIFY2(highest > 5.0 && highest < 6.3, QByteArray::number(highest).constData());
    QVERIFY2(std::abs(worst) < 0.5, QByteArray::number(worst).constData());
}

void TestMediaPlayer::playedOutStreamStops_data() {
    QTest::addColumn<Text>("playCount");
    QTest::addColumn<bool>("repeats");
    // An empty text means SetPlayCount is never called.
    QTest::newRow("plays once") << Text() << false;
    QTest::newRow("play count 1") << Text("1") << false;
    QTest::newRow("play count 2 plays twice") << Text("2") << true;
    // A count of 0 plays once, as if no count were set.
    QTest::newRow("play count 0 refused") << Text("0") << false;
}

void TestMediaPlayer::playedOutStreamStops() {
    QFETCH(Text, playCount);
    QFETCH(bool, repeats);
    player_->OpenUrl(Url("/short.mp3"));
    // Set after OpenUrl, while the stream is opening.
    if (!playCount.isEmpty()) player_->SetPlayCount(playCount);
    double last = 0;
    double lowest = 0;
    bool wentBack = false;
    const Polled polled = PollUntil(*player_, [&](int state) {
        if (state == 3) {
            const double position = player_->GetPosition();
            // lowest starts at 0, so only a negative position can fail the check below.
            lowest = std::min(lowest, position);
            // Counted only while still playing: the end may arrive between the two reads.
            if (player_->GetPlayState() == 3) {
                // A fall of more than half a second within the 2 s stream is taken as the restart
                // of a repeat.
                wentBack = wentBack || position < last - 0.5;
                last = position;
            }
        }
        return state == 1;
    });
    QVERIFY(polled.reached);
    // A repeat shows no second 9: the restart stays within state 3.
    COMPARE_STATES(polled.states, QList<int>{9, 3, 1});
    QCOMPARE(wentBack, repeats);
    QCOMPARE(lowest, 0.0);  // never before the start of the stream
    // After the end, the position reads 0 while the duration is kept.
    QCOMPARE(player_->GetPosition(), 0.0);
    QVERIFY(qAbs(player_->GetDuration() - 2.0) < 0.5);
    QCOMPARE(player_->GetPlayerStatus(), T("已完成"));
}

void TestMediaPlayer::stopThenPlayStartsAgain() {
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(WaitForPosition(*player_, 1.5));
    player_->Stop();
    // Stop takes effect within the call and resets the position.
    QCOMPARE(player_->GetPlayState(), 1);
    QCOMPARE(player_->GetPosition(), 0.0);
    QTest::qWait(300);
    QCOMPARE(player_->GetPlayState(), 1);
    QCOMPARE(player_->GetPlayerStatus(), T("已停止"));

    player_->Play();
    const Polled polled = PollUntilState(*player_, 3);
    QVERIFY(polled.reached);
    // Play after Stop opens the stream again, passing through 9 and starting near 0.
    COMPARE_STATES(polled.states, QList<int>{9, 3});
    QVERIFY(player_->GetPosition() < 1.0);
    QVERIFY(qAbs(player_->GetDuration() - 20.0) < 0.5);
}

void TestMediaPlayer::setPosition_data() {
    QTest::addColumn<Text>("seconds");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("below");
    QTest::newRow("forward") << Text("12") << 12.0 << 15.0;
    // Blanks are trimmed and a fraction is taken.
    QTest::newRow("fractional text") << Text(" 9.5 ") << 9.5 << 12.5;
    // Invalid text leaves playback where it was, about 0.5 s in; a negative value clamps to 0.
    QTest::newRow("not a number leaves the position") << Text("soon") << 0.0 << 4.0;
    QTest::newRow("negative goes to the start") << Text("-30") << 0.0 << 3.0;
}

void TestMediaPlayer::setPosition() {
    QFETCH(Text, seconds);
    QFETCH(double, from);
    QFETCH(double, below);
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(WaitForPosition(*player_, 0.5));
    player_->SetPosition(seconds);
    // Waits for the position to land in [from, from + 1) while playing.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const double position = player_->GetPosition();
            return player_->GetPlayState() == 3 && position >= from && position < from + 1;
        },
        kWaitMs));
    QTest::qWait(300);
    // Example: "12" must reach 12–13, then stay under 15 after 300 ms, so a seek that went further
    // fails.
    QVERIFY(player_->GetPosition() < below);
    QCOMPARE(player_->GetPlayState(), 3);
}

void TestMediaPlayer::volume_data() {
    QTest::addColumn<Text>("volume");
    QTest::addColumn<int>("readBack");
    QTest::newRow("37") << Text("37") << 37;
    QTest::newRow("silent") << Text("0") << 0;
    QTest::newRow("full") << Text("100") << 100;
    QTest::newRow("blanks around") << Text(" 55 ") << 55;
    // Rounded to the nearest whole number, then clamped to 0–100 in the rows below.
    QTest::newRow("fraction rounded") << Text("37.4") << 37;
    QTest::newRow("above the scale") << Text("150") << 100;
    QTest::newRow("below the scale") << Text("-5") << 0;
    // Text that does not parse, and empty text, leave the preset 80 untouched.
    QTest::newRow("not a number ignored") << Text("loud") << 80;
    QTest::newRow("empty ignored") << Text() << 80;
}

void TestMediaPlayer::volume() {
    QFETCH(Text, volume);
    QFETCH(int, readBack);
    player_->OpenUrl(Url("/tone20.mp3"));
    // Preset after OpenUrl, so the value before SetVolume is known.
    component_->Settings()->SetVolume(80);
    player_->SetVolume(volume);
    // SetVolume writes through to the component's settings at once.
    QCOMPARE(component_->Settings()->Volume(), readBack);
    // The volume holds while the stream starts playing.
    QVERIFY(PollUntilState(*player_, 3).reached);
    QCOMPARE(component_->Settings()->Volume(), readBack);
}

void TestMediaPlayer::toggleMuteTwiceRestores_data() {
    QTest::addColumn<bool>("muted");
    QTest::newRow("from sound") << false;
    QTest::newRow("from muted") << true;
}

void TestMediaPlayer::toggleMuteTwiceRestores() {
    QFETCH(bool, muted);
    player_->OpenUrl(Url("/tone20.mp3"));
    // Set on the settings directly, so both starting points are tried.
    component_->Settings()->SetMute(muted);
    player_->ToggleMute();
    QCOMPARE(component_->Settings()->Mute(), !muted);
    player_->ToggleMute();
    QCOMPARE(component_->Settings()->Mute(), muted);
}

void TestMediaPlayer::itemInformation_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Text>("title");
    QTest::addColumn<Text>("author");
    QTest::addColumn<Text>("copyright");
    QTest::newRow("tagged stream")
        << QByteArray("/tagged.mp3") << T("测试之歌") << T("测试者") << T("© 2024 Lumora");
    QTest::newRow("untagged stream gives the default texts")
        << QByteArray("/tone6.mp3") << T("未知标题") << T("未知作者") << T("未知版权");
}

void TestMediaPlayer::itemInformation() {
    QFETCH(QByteArray, path);
    QFETCH(Text, title);
    QFETCH(Text, author);
    QFETCH(Text, copyright);
    player_->OpenUrl(Url(path.constData()));
    QVERIFY(PollUntilState(*player_, 3).reached);
    QCOMPARE(player_->GetTitle(), title);
    QCOMPARE(player_->GetAuthor(), author);
    QCOMPARE(player_->GetCopyright(), copyright);
    QCOMPARE(player_->GetMediaType(), Text("mp3"));
    QCOMPARE(player_->GetBitrate(), Text("64 kbit/sec"));
}

void TestMediaPlayer::secondOpenUrlReplacesFirst() {
    player_->OpenUrl(Url("/tagged.mp3"));
    QVERIFY(WaitForPosition(*player_, 1.0));
    // Copied while the tagged stream plays; this is checked after the second OpenUrl.
    const std::unique_ptr<MediaPlayer> before = player_->Copy();

    player_->OpenUrl(Url("/tone20.mp3"));
    const Polled polled = PollUntilState(*player_, 3);
    QVERIFY(polled.reached);
    // The end of the first stream is not taken for the end of the second.
    COMPARE_STATES(polled.states, QList<int>{9, 3});
    QVERIFY(player_->GetPosition() < 1.0);
    QVERIFY(qAbs(player_->GetDuration() - 20.0) < 0.5);
    // The untagged stream gets the default title; the first stream's texts do not carry over.
    QCOMPARE(player_->GetTitle(), T("未知标题"));
    // The copy holds the media object of the first stream, which keeps describing it.
    QVERIFY(qAbs(before->GetDuration() - 8.0) < 0.5);
    QCOMPARE(before->GetTitle(), T("测试之歌"));
    // The copy still reports playing.
    QCOMPARE(before->GetPlayState(), 3);
}

void TestMediaPlayer::refusedUrlEndsPlayingStream() {
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(WaitForPosition(*player_, 0.5));
    // A refused URL also ends the stream that was playing, within the call.
    player_->OpenUrl("memory://not a song");
    QCOMPARE(player_->GetPlayState(), 0);
    QTest::qWait(500);
    QCOMPARE(player_->GetPlayState(), 0);
    QCOMPARE(player_->GetPosition(), 0.0);
    // Resuming does not bring the previous stream back.
    player_->Play();
    // Play has no address to go back to, so the state stays 0.
    QCOMPARE(player_->GetPlayState(), 0);
    player_->OpenUrl(Url("/tone6.mp3"));
    // The player still opens a valid URL afterwards.
    QVERIFY(PollUntilState(*player_, 3).reached);
}

void TestMediaPlayer::operationsBeforeOpenUrlAreSilent() {
    // Set directly, to show that SetVolume("20") before any OpenUrl changes nothing.
    component_->Settings()->SetVolume(64);
    player_->SetVolume("20");
    player_->SetPlayCount("3");
    player_->ToggleMute();
    player_->SetPosition("5");
    player_->Play();
    QCOMPARE(player_->GetPlayState(), 0);
    player_->Pause();
    player_->Stop();
    QCOMPARE(component_->Settings()->Volume(), 64);
    QCOMPARE(component_->Settings()->Mute(), false);
    // SetPlayCount("3") was ignored as well, leaving the count at 1.
    QCOMPARE(component_->Settings()->PlayCount(), 1);
    QCOMPARE(player_->GetPlayState(), 0);
    QCOMPARE(player_->GetPosition(), 0.0);
    QCOMPARE(player_->GetDuration(), 0.0);
    // The status is empty before any OpenUrl, unlike the texts shown once a stream was opened.
    QCOMPARE(player_->GetPlayerStatus(), Text());
    QCOMPARE(player_->GetTitle(), T("未知标题"));
    QCOMPARE(player_->GetAuthor(), T("未知作者"));
    QCOMPARE(player_->GetCopyright(), T("未知版权"));
    QCOMPARE(player_->GetMediaType(), T("未知类型"));
    QCOMPARE(player_->GetBitrate(), Text("0 kbit/sec"));
    QCOMPARE(player_->GetBufferingCount(), Text());
    QCOMPARE(player_->GetBufferingProgress(), Text());
    // InitHosting leaves the state at 0 too.
    player_->InitHosting();
    QCOMPARE(player_->GetPlayState(), 0);
}

void TestMediaPlayer::copySharesComponent_data() {
    QTest::addColumn<bool>("copyAfterOpen");
    QTest::addColumn<int>("stateAfterCopyPauses");
    // A copy made before OpenUrl reads the shared state, but its Pause does not reach the stream,
    // which stays at 3.
    QTest::newRow("copy after OpenUrl controls the stream") << true << 2;
    QTest::newRow("copy before OpenUrl has no controls yet") << false << 3;
}

void TestMediaPlayer::copySharesComponent() {
    QFETCH(bool, copyAfterOpen);
    QFETCH(int, stateAfterCopyPauses);
    std::unique_ptr<MediaPlayer> copy;
    if (!copyAfterOpen) copy = player_->Copy();
    player_->OpenUrl(Url("/tone20.mp3"));
    QVERIFY(PollUntilState(*player_, 3).reached);
    if (copyAfterOpen) copy = player_->Copy();
    // Both read the one component's state.
    QCOMPARE(copy->GetPlayState(), 3);
    copy->Pause();
    QCOMPARE(player_->GetPlayState(), stateAfterCopyPauses);
    player_->Play();
    QCOMPARE(copy->GetPlayState(), 3);
    // The copy outlives the original; the component stays with it.
    player_.reset();
    QCOMPARE(copy->GetPlayState(), 3);
}

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
