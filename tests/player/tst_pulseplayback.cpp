// The media player's default output on a real PulseAudio server (private, with a null sink):
// the song is heard on the sink's monitor, at the volume set, and not at all when muted; and
// through ALSA's default device when no sound server is seen (ALSA's pulse plugin leads to the
// same sink here, as it would to a sound card).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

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

private:
    int PlayAndListen(int volume, bool mute);

    QTemporaryDir runtime_;
    QProcess server_;
    LocalServer web_;
    std::string song_;
};

void TestPulsePlayback::initTestCase() {
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio.isEmpty() || QStandardPaths::findExecutable("parec").isEmpty()) {
        QSKIP("PulseAudio is not installed (scripts/bootstrap installs it)");
    }
    QVERIFY(runtime_.isValid());
    // The server and this process meet in a runtime folder of their own.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qputenv("HOME", runtime_.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.start(pulseaudio,
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-level=error", "--disable-shm=yes", "--load=module-native-protocol-unix",
                   "--load=module-null-sink sink_name=out"});
    QVERIFY(server_.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime_.filePath("pulse/native")), kWaitMs);

    song_ = test::EncodeTone(20).toStdString();
    web_.server().Get("/tone.mp3", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(song_, "audio/mpeg");
    });
    QVERIFY(web_.Start());
}

void TestPulsePlayback::cleanupTestCase() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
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
