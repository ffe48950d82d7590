// The media player's default output on a real PulseAudio server (private, with a null sink):
// the song is heard on the sink's monitor, at the volume set, and not at all when muted; and
// through ALSA's default device when no sound server is seen (ALSA's pulse plugin leads to the
// same sink here, as it would to a sound card). A pause is silent at once; a stream that stalls
// reads as buffering; a server killed and started again mid-song is played to again.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "ToneMp3.h"
#include "player/MediaPlayer.h"
#include "player/PlayerComponent.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::LocalServer;

namespace {

constexpr int kWaitMs = 20000;

// The loudest sample of raw 16-bit audio.
int Peak(const QByteArray& raw) {
    int peak = 0;
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    for (qsizetype i = 0; i < raw.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

}  // namespace

class TestPulsePlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void heardOnTheSink_data();
    void heardOnTheSink();
    void heardThroughAlsaWithoutServer();
    void pauseSilencesAtOnce();
    void stallReadsAsBuffering();
    // Last: ALSA reads its configuration once, and the attempts to reach a sound server that
    // has gone would read it before the test through ALSA has written its own.
    void heardAgainAfterServerRestart_data();
    void heardAgainAfterServerRestart();

private:
    int PlayAndListen(int volume, bool mute);
    std::unique_ptr<MediaPlayer> PlayingTone();
    bool StartServer();
    void StopServer();
    int SinkInputs();
    QString Socket() const { return runtime_.filePath("pulse/native"); }

    QTemporaryDir runtime_;
    QProcess server_;
    LocalServer web_;
    std::string song_;
    std::string stalling_;
};

void TestPulsePlayback::initTestCase() {
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio.isEmpty() || QStandardPaths::findExecutable("parec").isEmpty() ||
        QStandardPaths::findExecutable("pactl").isEmpty()) {
        QSKIP("PulseAudio is not installed (scripts/bootstrap installs it)");
    }
    QVERIFY(runtime_.isValid());
    // The server and this process meet in a runtime folder of their own.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qputenv("HOME", runtime_.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    // No client of this test (ALSA's pulse plugin among them) starts a server of its own while
    // the test's server is down.
    QFile clientConfig(runtime_.filePath("client.conf"));
    QVERIFY(clientConfig.open(QIODevice::WriteOnly));
    clientConfig.write("autospawn = no\n");
    clientConfig.close();
    qputenv("PULSE_CLIENTCONFIG", clientConfig.fileName().toUtf8());
    QVERIFY(StartServer());

    song_ = test::EncodeTone(20).toStdString();
    web_.server().Get("/tone.mp3", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(song_, "audio/mpeg");
    });
    // Two seconds of a six-second song, then nothing for longer than the reader waits; asked
    // again, the rest comes after three seconds more.
    stalling_ = test::EncodeTone(6).toStdString();
    web_.server().Get(
        "/stall.mp3", [this](const httplib::Request& request, httplib::Response& response) {
            const bool resumed = request.has_header("Range");
            if (resumed) std::this_thread::sleep_for(std::chrono::seconds(3));
            response.set_content_provider(
                stalling_.size(), "audio/mpeg",
                [this, resumed](size_t offset, size_t length, httplib::DataSink& sink) {
                    const size_t end =
                        resumed ? offset + length : std::min(offset + length, size_t(16000));
                    if (end > offset && !sink.write(stalling_.data() + offset, end - offset))
                        return false;
                    if (end == offset + length) return true;
                    std::this_thread::sleep_for(std::chrono::seconds(6));
                    return false;
                });
        });
    QVERIFY(web_.Start());
}

void TestPulsePlayback::cleanupTestCase() {
    StopServer();
}

bool TestPulsePlayback::StartServer() {
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.start(QStandardPaths::findExecutable("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-level=error", "--disable-shm=yes", "--load=module-native-protocol-unix",
                   "--load=module-null-sink sink_name=out"});
    if (!server_.waitForStarted(5000)) return false;
    // Answering, not only listening.
    return QTest::qWaitFor([this] { return SinkInputs() >= 0; }, kWaitMs);
}

void TestPulsePlayback::StopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
}

// The streams playing on the server; -1 when it does not answer.
int TestPulsePlayback::SinkInputs() {
    QProcess pactl;
    pactl.start("pactl", {"--server=unix:" + Socket(), "list", "short", "sink-inputs"});
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        return -1;
    }
    return int(pactl.readAllStandardOutput().count('\n'));
}

void TestPulsePlayback::heardOnTheSink_data() {
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // The tone peaks at 8000; the slider's scale is heard as a cubic curve.
    QTest::newRow("full volume") << 100 << false << 6000 << 10000;
    QTest::newRow("half the slider, an eighth of the level") << 50 << false << 600 << 1400;
    QTest::newRow("muted") << 100 << true << 0 << 0;
}

void TestPulsePlayback::heardOnTheSink() {
    QFETCH(int, volume);
    QFETCH(bool, mute);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    const int peak = PlayAndListen(volume, mute);
    QVERIFY2(peak >= lowest && peak <= highest, QByteArray::number(peak).constData());
}

// A player on the default output with the tone past its first second; nullptr if it never got
// there.
std::unique_ptr<MediaPlayer> TestPulsePlayback::PlayingTone() {
    auto component = PlayerComponent::Create();
    if (!component) return nullptr;
    auto player = std::make_unique<MediaPlayer>(component);
    player->OpenUrl(web_.Url("/tone.mp3"));
    const bool playing = QTest::qWaitFor(
        [&] { return player->GetPlayState() == 3 && player->GetPosition() > 1; }, kWaitMs);
    return playing ? std::move(player) : nullptr;
}

// Paused, the song is silent within a few hundredths of a second rather than after the device's
// queue has played out (a tenth to a fifth of a second).
void TestPulsePlayback::pauseSilencesAtOnce() {
    const std::unique_ptr<MediaPlayer> playing = PlayingTone();
    QVERIFY(playing);
    MediaPlayer& player = *playing;
    QProcess monitor;
    monitor.start("parec", {"--server=unix:" + Socket(), "--device=out.monitor", "--raw",
                            "--format=s16le", "--channels=2", "--rate=44100", "--latency-msec=5"});
    QVERIFY(monitor.waitForStarted(5000));
    // The tone is heard, and all heard so far is read, before the pause.
    QByteArray before;
    QVERIFY(QTest::qWaitFor(
        [&] {
            before += monitor.readAll();
            return before.size() >= 44100 * 4 / 2 && Peak(before.right(4410 * 4)) > 6000;
        },
        kWaitMs));
    before += monitor.readAll();
    player.Pause();
    QTest::qWait(700);
    const QByteArray after = monitor.readAll();
    monitor.kill();
    monitor.waitForFinished(3000);
    QCOMPARE(player.GetPlayState(), 2);
    QVERIFY(after.size() >= 44100 * 4 / 2);
    // The last sound heard after the pause, in milliseconds of the monitor's stream; the
    // monitor's own lag (its 5 ms and the reading) counts in it too.
    const auto* samples = reinterpret_cast<const qint16*>(after.constData());
    qsizetype last = -1;
    for (qsizetype i = 0; i < after.size() / 2; ++i) {
        if (std::abs(int(samples[i])) > 100) last = i;
    }
    const double tailMs = double((last + 1) / 2) * 1000.0 / 44100;
    QVERIFY2(tailMs < 90, QByteArray::number(tailMs).constData());
    player.Stop();
}

// A stream that stops coming mid-song, for seconds: once the sound has run out the player
// reads buffering (6), and playing again once the stream goes on.
void TestPulsePlayback::stallReadsAsBuffering() {
    auto component = PlayerComponent::Create();
    QVERIFY(component);
    MediaPlayer player(component);
    player.OpenUrl(web_.Url("/stall.mp3"));
    QList<int> states;
    const bool ended = QTest::qWaitFor(
        [&] {
            const int state = player.GetPlayState();
            if (states.isEmpty() || states.last() != state) states.append(state);
            return state == 1 || state == 0;
        },
        40000);
    QVERIFY(ended);
    const qsizetype playing = states.indexOf(3);
    QVERIFY(playing >= 0);
    QVERIFY2(states.indexOf(6, playing) > playing, QTest::toString(states));
    QCOMPARE(states.last(), 1);
    QVERIFY(player.GetBufferingCount().toInt() >= 1);
}

void TestPulsePlayback::heardAgainAfterServerRestart_data() {
    QTest::addColumn<bool>("nextSong");
    QTest::newRow("the same song goes on there") << false;
    QTest::newRow("the next song plays there") << true;
}

// The sound server is killed mid-song and started again: within two seconds of its return (or
// of the next song) the player's stream is on it again.
void TestPulsePlayback::heardAgainAfterServerRestart() {
    QFETCH(bool, nextSong);
    const std::unique_ptr<MediaPlayer> playing = PlayingTone();
    QVERIFY(playing);
    MediaPlayer& player = *playing;
    QTRY_COMPARE_WITH_TIMEOUT(SinkInputs(), 1, kWaitMs);
    server_.kill();
    QVERIFY(server_.waitForFinished(5000));
    QTest::qWait(1500);
    // The song goes on at its pace meanwhile.
    QCOMPARE(player.GetPlayState(), 3);
    QVERIFY(StartServer());
    QElapsedTimer back;
    back.start();
    if (nextSong) player.OpenUrl(web_.Url("/tone.mp3"));
    QVERIFY(QTest::qWaitFor([&] { return SinkInputs() == 1; }, 5000));
    QVERIFY2(back.elapsed() < 2000, QByteArray::number(back.elapsed()).constData());
    QCOMPARE(player.GetPlayState(), 3);
    player.Stop();
}

void TestPulsePlayback::heardThroughAlsaWithoutServer() {
    if (!QFile::exists("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so")) {
        QSKIP("ALSA's pulse plugin is not installed (scripts/bootstrap installs it)");
    }
    const QByteArray socket = runtime_.filePath("pulse/native").toUtf8();
    QFile config(runtime_.filePath(".asoundrc"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("pcm.!default { type pulse server \"unix:" + socket + "\" }\n");
    config.close();
    // No server where the player looks for one.
    QTemporaryDir elsewhere;
    qputenv("XDG_RUNTIME_DIR", elsewhere.path().toUtf8());
    const int peak = PlayAndListen(100, false);
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    QVERIFY2(peak >= 6000 && peak <= 10000, QByteArray::number(peak).constData());
}

// Plays the tone and returns the loudest sample the sink's monitor heard over a second and a half.
int TestPulsePlayback::PlayAndListen(int volume, bool mute) {
    auto component = PlayerComponent::Create();
    if (!component) return -1;
    MediaPlayer player(component);
    player.OpenUrl(web_.Url("/tone.mp3"));
    player.SetVolume(QByteArray::number(volume));
    component->Settings()->SetMute(mute);
    if (!QTest::qWaitFor([&] { return player.GetPlayState() == 3 && player.GetPosition() > 0.5; },
                         kWaitMs)) {
        return -1;
    }
    QProcess monitor;
    monitor.start("parec",
                  {"--server=unix:" + runtime_.filePath("pulse/native"), "--device=out.monitor",
                   "--raw", "--format=s16le", "--channels=2", "--rate=44100", "--latency-msec=50"});
    if (!monitor.waitForStarted(5000)) return -1;
    const bool filled =
        QTest::qWaitFor([&] { return monitor.bytesAvailable() >= 44100 * 4 * 3 / 2; }, kWaitMs);
    const QByteArray heard = monitor.readAll();
    monitor.kill();
    monitor.waitForFinished(3000);
    // Still playing: what was heard is the song, not the moments after it.
    if (!filled || player.GetPlayState() != 3) return -1;
    return Peak(heard);
}

QTEST_GUILESS_MAIN(TestPulsePlayback)
#include "tst_pulseplayback.moc"
