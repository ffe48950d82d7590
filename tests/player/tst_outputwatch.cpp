// The window is told once when the sound server is missing: a player asked to play through
// PulseAudio where no server runs plays on silently and signals once a song plays, however long
// it lasts (not while only made ready); a player on the silent output never signals.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ToneMp3.h"
#include "player/MediaPlayer.h"
#include "player/PlayerComponent.h"
#include "player/SoundOutputWatch.h"
#include "support/LocalServer.h"

using namespace lumora;
using lumora::test::LocalServer;

class TestOutputWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void saidOnceWhileMissing_data();
    void saidOnceWhileMissing();

private:
    QTemporaryDir runtime_;
    LocalServer web_;
    std::string song_;
};

void TestOutputWatch::initTestCase() {
    QVERIFY(runtime_.isValid());
    // A runtime folder where no sound server listens.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    song_ = test::EncodeTone(10).toStdString();
    web_.server().Get("/tone.mp3", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(song_, "audio/mpeg");
    });
    QVERIFY(web_.Start());
}

void TestOutputWatch::saidOnceWhileMissing_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("said");
    QTest::newRow("PulseAudio wanted, no server") << QByteArray("pulse") << 1;
    QTest::newRow("the silent output") << QByteArray("null") << 0;
}

void TestOutputWatch::saidOnceWhileMissing() {
    QFETCH(QByteArray, output);
    QFETCH(int, said);
    auto component = PlayerComponent::Create(PlayerComponent::Options{output});
    QVERIFY(component);
    MediaPlayer player(component);
    SoundOutputWatch watch(player);
    QSignalSpy spy(&watch, &SoundOutputWatch::outputMissing);
    // Made ready before any song, as the program does once its window shows: nothing said yet.
    player.PrepareOutput();
    QTest::qWait(1200);
    QVERIFY(!player.SoundOutputMissing());
    QCOMPARE(spy.size(), 0);
    player.OpenUrl(web_.Url("/tone.mp3"));
    // The song plays (silently) either way.
    QVERIFY(QTest::qWaitFor(
        [&] { return player.GetPlayState() == 3 && player.GetPosition() > 2.5; }, 20000));
    QCOMPARE(player.SoundOutputMissing(), said > 0);
    QCOMPARE(spy.size(), said);
    // A second song while it is still missing says nothing more.
    player.OpenUrl(web_.Url("/tone.mp3"));
    QVERIFY(QTest::qWaitFor(
        [&] { return player.GetPlayState() == 3 && player.GetPosition() > 1.5; }, 20000));
    QCOMPARE(spy.size(), said);
}

QTEST_GUILESS_MAIN(TestOutputWatch)
#include "tst_outputwatch.moc"
