// The media player's default output on a real PulseAudio server (private, with a null sink):
// the song is heard on the sink's monitor, at the volume set, and not at all when muted.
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

private:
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
    auto component = PlayerComponent::Create();
    QVERIFY(component);
    MediaPlayer player(component);
    player.OpenUrl(web_.Url("/tone.mp3"));
    player.SetVolume(QByteArray::number(volume));
    component->Settings()->SetMute(mute);
    QTRY_VERIFY_WITH_TIMEOUT(player.GetPlayState() == 3 && player.GetPosition() > 0.5, kWaitMs);

    QProcess monitor;
    monitor.start("parec", {"--device=out.monitor", "--raw", "--format=s16le", "--channels=2",
                            "--rate=44100", "--latency-msec=50"});
    QVERIFY(monitor.waitForStarted(5000));
    // A second and a half of what the sink plays.
    QTRY_VERIFY_WITH_TIMEOUT(monitor.bytesAvailable() >= 44100 * 4 * 3 / 2, kWaitMs);
    const QByteArray heard = monitor.readAll();
    monitor.kill();
    monitor.waitForFinished(3000);
    QCOMPARE(player.GetPlayState(), 3);
    const int peak = Peak(heard);
    QVERIFY2(peak >= lowest && peak <= highest, QByteArray::number(peak).constData());
}

QTEST_GUILESS_MAIN(TestPulsePlayback)
#include "tst_pulseplayback.moc"
