// The pool of connections the request component and the downloads draw on, against a service on
// 127.0.0.1 that logs every request with the connection it came on: requests to one host sent by
// either, one after the other and from different threads, go on one kept-alive connection, each
// exactly as it went before (the component's as HTTP/1.1, the downloads' as HTTP/1.0 asking to
// be kept alive); a download that starts while a transfer holds the pool goes on a connection of
// its own, and the pool serves the requests after it again.
#include <QSet>
#include <QTest>
#include <memory>
#include <thread>

#include "http/HttpRequestComponent.h"
#include "http/OneShotGet.h"
#include "http/SharedConnections.h"
#include "ui/SlowService.h"

using lumora::Bytes;
using lumora::HttpRequestComponent;
using lumora::OneShotConnections;
using lumora::http::SharedConnections;
using lumora::test::SlowService;

namespace {

constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr int kWaitMs = 30000;

// A service request as the song start sends it: a GET that returns when its answer is in.
Bytes Ask(HttpRequestComponent& component, const SlowService& service, const QByteArray& path) {
    if (!component.Open("GET", "http://" + service.HostPort() + path, false)) return {};
    if (!component.Send(std::nullopt)) return {};
    return component.ResponseBody();
}

// A download as the song start runs it: on a thread of its own.
Bytes Download(OneShotConnections& connections, const SlowService& service,
               const QByteArray& path) {
    Bytes body;
    std::thread worker([&] {
        body = lumora::OneShotGet("http://" + service.HostPort() + path, kMaxBytes, nullptr,
                                  &connections);
    });
    worker.join();
    return body;
}

// The request of the log that asked for `target` (the first, or an empty one).
SlowService::Request RequestFor(const SlowService& service, const QByteArray& target) {
    for (const SlowService::Request& request : service.Log()) {
        if (request.line.split(' ').value(1) == target) return request;
    }
    return {};
}

}  // namespace

class TestSharedConnections : public QObject {
    Q_OBJECT
private slots:
    void songStartRequests_data();
    void songStartRequests();
    void downloadWhileThePoolIsHeld();
};

void TestSharedConnections::songStartRequests_data() {
    QTest::addColumn<bool>("pooled");
    QTest::addColumn<int>("connections");
    QTest::newRow("answers and downloads from one pool: one connection for all four") << true << 1;
    QTest::newRow("each with connections of its own: one for the answers, one for the downloads")
        << false << 2;
}

void TestSharedConnections::songStartRequests() {
    QFETCH(bool, pooled);
    QFETCH(int, connections);
    SlowService service;
    QVERIFY(service.Start());
    const auto pool = pooled ? std::make_shared<SharedConnections>() : nullptr;
    HttpRequestComponent component;
    component.ShareConnections(pool);
    OneShotConnections downloads(pool);

    const Bytes songLink = Ask(component, service, "/data/music/songlink?songIds=1");
    QVERIFY2(songLink.contains(R"("songName":"Song 1")"), songLink.constData());
    QCOMPARE(Download(downloads, service, "/lrc/1.lrc"), Bytes("[00:00.00]Song line\n"));
    const Bytes songInfo = Ask(component, service, "/data/music/songinfo?songIds=1");
    QVERIFY2(songInfo.contains(R"("songPicRadio":)"), songInfo.constData());
    QCOMPARE(Download(downloads, service, "/cover/1.jpg"), Bytes("not a picture"));

    const QList<SlowService::Request> log = service.Log();
    QList<QByteArray> lines;
    QSet<int> used;
    for (const SlowService::Request& request : log) {
        lines.append(request.line);
        used.insert(request.connection);
    }
    const QList<QByteArray> expected{
        "GET /data/music/songlink?songIds=1 HTTP/1.1",
        "GET /lrc/1.lrc HTTP/1.0",
        "GET /data/music/songinfo?songIds=1 HTTP/1.1",
        "GET /cover/1.jpg HTTP/1.0",
    };
    QCOMPARE(lines, expected);
    for (const int download : {1, 3}) {
        QVERIFY2(log.at(download).headers.contains("Accept: */*\r\n") &&
                     log.at(download).headers.contains("Connection: keep-alive\r\n"),
                 log.at(download).headers.constData());
    }
    QCOMPARE(log.at(2).connection, log.at(0).connection);
    QCOMPARE(log.at(3).connection, log.at(1).connection);
    QCOMPARE(used.size(), connections);
    QCOMPARE(service.Connections(), connections);
}

// The service request in flight holds the pool (on the connection an earlier download left in
// it); the lyric file, asked meanwhile from another thread, comes on a connection of its own at
// once. After the request is given up, the next answer and the next download share the pool's
// connection again.
void TestSharedConnections::downloadWhileThePoolIsHeld() {
    SlowService service;
    QVERIFY(service.Start());
    service.SetPace("/data/music/songlink", SlowService::Pace{0, false, true});
    const auto pool = std::make_shared<SharedConnections>();
    HttpRequestComponent component;
    component.ShareConnections(pool);
    OneShotConnections downloads(pool);

    QCOMPARE(Download(downloads, service, "/cover/1.jpg"), Bytes("not a picture"));
    QVERIFY(component.Open("GET", "http://" + service.HostPort() + "/data/music/songlink?songIds=1",
                           true));
    QVERIFY(component.Send(std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(service.Asked("/data/music/songlink?songIds=1"), kWaitMs);
    QCOMPARE(Download(downloads, service, "/lrc/1.lrc"), Bytes("[00:00.00]Song line\n"));
    QVERIFY(component.readyState() != 4);  // never answered: it still holds the pool
    component.Abort();

    const Bytes songInfo = Ask(component, service, "/data/music/songinfo?songIds=1");
    QVERIFY2(songInfo.contains(R"("songPicRadio":)"), songInfo.constData());
    QCOMPARE(Download(downloads, service, "/cover/2.jpg"), Bytes("not a picture"));

    const int first = RequestFor(service, "/cover/1.jpg").connection;
    const int held = RequestFor(service, "/data/music/songlink?songIds=1").connection;
    const int lyric = RequestFor(service, "/lrc/1.lrc").connection;
    const int info = RequestFor(service, "/data/music/songinfo?songIds=1").connection;
    const int cover = RequestFor(service, "/cover/2.jpg").connection;
    QVERIFY(first != 0 && lyric != 0 && info != 0);
    QCOMPARE(held, first);
    QVERIFY2(lyric != held, "the download took the connection in use");
    QVERIFY2(info != held && info != lyric, "the given-up connection or the download's was used");
    QCOMPARE(cover, info);
    QCOMPARE(service.Connections(), 3);
}

QTEST_GUILESS_MAIN(TestSharedConnections)
#include "tst_sharedconnections.moc"
