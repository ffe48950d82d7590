// The station under clients that hold connections without asking anything (idle), that send
// their header a byte at a time (slow), or whose header never ends (huge): a normal client is
// still answered at once, the station's memory stays small and is given back, and a header past
// its bounds is refused with 431. The station runs as its own process, as installed, so its
// memory is its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "station/Station.h"

using lumora::station::Station;

namespace {

constexpr int kWaitMs = 20000;
// What the station may hold at most under any load in this test, and the time a normal request
// may take while it is under it.
constexpr qint64 kMemoryBoundKb = 64 * 1024;
constexpr qint64 kAnswerBoundMs = 1000;

// A TCP connection to 127.0.0.1:port from the loopback address `from` (127.0.0.N), or -1.
int Connect(int port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connections from as many loopback addresses as the per-peer bound asks for, so that each of
// them is held by the station and none is refused as one peer's excess.
struct Crowd {
    std::vector<int> fds;
    ~Crowd() { Close(); }
    bool Open(int port, int count, int firstPeer) {
        for (int i = 0; i < count; ++i) {
            const int peer = firstPeer + i / static_cast<int>(Station::kMaxConnectionsPerPeer / 2);
            const QByteArray from = "127.0.0." + QByteArray::number(peer);
            const int fd = Connect(port, from.constData());
            if (fd < 0) return false;
            fds.push_back(fd);
        }
        return true;
    }
    void Close() {
        for (int fd : fds)
            ::close(fd);
        fds.clear();
    }
    // Writes `bytes` on every connection that still takes them, without waiting.
    void Send(const QByteArray& bytes) {
        for (int fd : fds)
            ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

// Sends a header that never ends, line after line, until the station closes the connection or
// `lines` are sent; returns the answer's status line.
QByteArray HugeHeader(int port, const char* from, int lines) {
    const int fd = Connect(port, from);
    if (fd < 0) return "no connection";
    const QByteArray start = "GET /data/music/songinfo?songIds=101 HTTP/1.1\r\nHost: x\r\n";
    ::send(fd, start.constData(), start.size(), MSG_NOSIGNAL);
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += "X-Line: filler\r\n";
    for (int sent = 0; sent < lines; sent += 1000) {
        if (::send(fd, block.constData(), block.size(), MSG_NOSIGNAL) < 0) break;
    }
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char answer[256] = {};
    const ssize_t got = ::recv(fd, answer, sizeof answer - 1, 0);
    ::close(fd);
    const QByteArray text(answer, got > 0 ? static_cast<int>(got) : 0);
    return text.left(text.indexOf("\r\n"));
}

qint64 ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The sockets the station holds: its listening socket and one per connection.
int OpenSockets(qint64 pid) {
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
            QByteArray(target).startsWith("socket:")) {
            ++sockets;
        }
    }
    return sockets;
}

// A normal client's request: its status and how long it took.
std::pair<int, qint64> NormalRequest(int port) {
    QElapsedTimer timer;
    timer.start();
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    const auto result = client.Get("/data/music/songlink?songIds=101");
    return {result ? result->status : -1, timer.elapsed()};
}

// Threads joined however the test ends.
struct Joined {
    std::vector<std::thread> threads;
    ~Joined() {
        for (std::thread& thread : threads) {
            if (thread.joinable()) thread.join();
        }
    }
};

}  // namespace

class TestStationLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void answersUnderLoad_data();
    void answersUnderLoad();
    void headerBounds_data();
    void headerBounds();
    void connectionsPerPeer();

private:
    QProcess station_;
    int port_ = 0;
};

void TestStationLoad::initTestCase() {
    // The test's own ends of the connections are descriptors too.
    rlimit files{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &files) == 0);
    if (files.rlim_max < 2048) QSKIP("fewer than 2048 open files allowed: no room for the crowd");
    files.rlim_cur = files.rlim_max;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &files) == 0);

    station_.start(QStringLiteral(LUMORA_STATION_BINARY), {"--listen", "127.0.0.1:0"});
    QVERIFY(station_.waitForStarted(kWaitMs) && station_.waitForReadyRead(kWaitMs));
    const QByteArray address = station_.readLine().trimmed();
    QVERIFY2(address.startsWith("127.0.0.1:"), address.constData());
    port_ = address.mid(10).toInt();
    // Its request log is not read here.
    station_.setStandardErrorFile(QProcess::nullDevice());
    QCOMPARE(NormalRequest(port_).first, 200);
}

void TestStationLoad::cleanupTestCase() {
    station_.terminate();
    station_.waitForFinished(kWaitMs);
}

void TestStationLoad::answersUnderLoad_data() {
    QTest::addColumn<int>("idle");
    QTest::addColumn<int>("slow");
    QTest::addColumn<int>("huge");

    QTest::newRow("500 idle connections") << 500 << 0 << 0;
    QTest::newRow("100 connections sending their header a byte at a time") << 0 << 100 << 0;
    QTest::newRow("8 headers of a million lines") << 0 << 0 << 8;
    QTest::newRow("all of them at once") << 500 << 100 << 8;
}

void TestStationLoad::answersUnderLoad() {
    QFETCH(int, idle);
    QFETCH(int, slow);
    QFETCH(int, huge);
    const qint64 pid = station_.processId();
    const qint64 before = ResidentKb(pid);
    QVERIFY(before > 0);

    Crowd idlers;
    QVERIFY(idlers.Open(port_, idle, 2));
    Crowd slowpokes;
    QVERIFY(slowpokes.Open(port_, slow, 30));
    slowpokes.Send("GET /data/music/songinfo?songIds=101 HTTP/1.1\r\n");
    // Slow senders keep their connections busy: a header byte every second, never the end.
    std::atomic<bool> done{false};
    std::vector<QByteArray> hugeAnswers(static_cast<size_t>(huge));
    Joined dripping;
    Joined hugeSenders;
    // Declared after the threads, so it ends the dripping before they are joined.
    struct Done {
        std::atomic<bool>& done;
        ~Done() { done = true; }
    } stopDripping{done};
    dripping.threads.emplace_back([&] {
        while (!done) {
            slowpokes.Send("X");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    for (int i = 0; i < huge; ++i) {
        hugeSenders.threads.emplace_back([&, i] {
            const QByteArray from = "127.0.0." + QByteArray::number(40 + i);
            hugeAnswers[static_cast<size_t>(i)] = HugeHeader(port_, from.constData(), 1000000);
        });
    }
    // The station has taken every idle and slow connection in.
    for (int i = 0; i < 40 && OpenSockets(pid) < 1 + idle + slow; ++i)
        QTest::qWait(50);
    QVERIFY2(OpenSockets(pid) >= 1 + idle + slow, qPrintable(QString::number(OpenSockets(pid))));

    qint64 peak = 0;
    for (int round = 0; round < 3; ++round) {
        const auto [status, ms] = NormalRequest(port_);
        QCOMPARE(status, 200);
        QVERIFY2(ms < kAnswerBoundMs, qPrintable(QStringLiteral("answered in %1 ms").arg(ms)));
        peak = std::max(peak, ResidentKb(pid));
        QTest::qWait(300);
    }
    for (std::thread& sender : hugeSenders.threads)
        sender.join();
    for (const QByteArray& answer : hugeAnswers) {
        QCOMPARE(answer, QByteArray("HTTP/1.1 431 Request Header Fields Too Large"));
    }
    peak = std::max(peak, ResidentKb(pid));
    QVERIFY2(peak < kMemoryBoundKb, qPrintable(QStringLiteral("%1 kB resident").arg(peak)));
    done = true;
    dripping.threads.front().join();

    idlers.Close();
    slowpokes.Close();
    // Given back once the crowd has gone: within 4 MB of where it started.
    qint64 after = ResidentKb(pid);
    for (int i = 0; i < 50 && after > before + 4 * 1024; ++i) {
        QTest::qWait(100);
        after = ResidentKb(pid);
    }
    QVERIFY2(after <= before + 4 * 1024,
             qPrintable(QStringLiteral("%1 kB before, %2 kB after").arg(before).arg(after)));
    QCOMPARE(NormalRequest(port_).first, 200);
}

void TestStationLoad::headerBounds_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");

    auto lines = [](int count, int length) {
        QByteArray header;
        for (int i = 0; i < count; ++i) {
            header += "X-" + QByteArray::number(i) + ": " + QByteArray(length, 'v') + "\r\n";
        }
        return header;
    };
    const int maxLines = static_cast<int>(Station::kMaxHeaderLines);
    const int maxBytes = static_cast<int>(Station::kHeaderBytes);
    // Host is one of the lines.
    QTest::newRow("as many lines as allowed") << lines(maxLines - 1, 10) << 200;
    QTest::newRow("one line more than allowed") << lines(maxLines, 10) << 431;
    QTest::newRow("a long line within the size") << lines(1, maxBytes / 2) << 200;
    QTest::newRow("a line longer than the size") << lines(1, maxBytes + 1) << 431;
    QTest::newRow("lines adding up past the size") << lines(8, maxBytes / 6) << 431;
    QTest::newRow("a line far past the size") << lines(1, 10 * maxBytes) << 431;
}

void TestStationLoad::headerBounds() {
    QFETCH(QByteArray, header);
    QFETCH(int, status);

    const int fd = Connect(port_, "127.0.0.1");
    QVERIFY(fd >= 0);
    const QByteArray request =
        "GET /data/music/songinfo?songIds=101 HTTP/1.1\r\nHost: x\r\n" + header + "\r\n";
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char answer[64] = {};
    const ssize_t got = ::recv(fd, answer, sizeof answer - 1, 0);
    ::close(fd);
    QVERIFY(got > 0);
    QVERIFY2(QByteArray(answer).startsWith("HTTP/1.1 " + QByteArray::number(status) + " "), answer);
}

// One peer address holds kMaxConnectionsPerPeer connections at most; more are closed at once,
// and other peers are served on.
void TestStationLoad::connectionsPerPeer() {
    const int bound = static_cast<int>(Station::kMaxConnectionsPerPeer);
    std::vector<int> held;
    for (int i = 0; i < bound; ++i) {
        const int fd = Connect(port_, "127.0.0.77");
        QVERIFY(fd >= 0);
        held.push_back(fd);
    }
    auto answered = [this](int fd) {
        const QByteArray request = "GET /lrc/107.lrc HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
        timeval wait{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char answer[32] = {};
        return ::recv(fd, answer, sizeof answer - 1, 0) > 0 &&
               QByteArray(answer).startsWith("HTTP/1.1 404");
    };
    const int excess = Connect(port_, "127.0.0.77");
    QVERIFY(excess >= 0);
    QVERIFY2(!answered(excess), "a connection past the bound is closed unanswered");
    ::close(excess);
    QVERIFY(answered(held.back()));
    QCOMPARE(NormalRequest(port_).first, 200);
    for (int fd : held)
        ::close(fd);
    // Once they are gone, the peer is welcome again.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const int fd = Connect(port_, "127.0.0.77");
            const bool ok = fd >= 0 && answered(fd);
            if (fd >= 0) ::close(fd);
            return ok;
        }(),
        5000);
}

QTEST_GUILESS_MAIN(TestStationLoad)
#include "tst_stationload.moc"
