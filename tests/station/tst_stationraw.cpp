// The station's answers as bytes on the wire: status line, header fields and body exactly as the
// station has always written them (the order of the header fields aside, which HTTP leaves
// free), for every kind of answer it gives, and the keeping and closing of connections.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>
#include <algorithm>

#include "RunningStation.h"

using lumora::test::FileBytes;
using lumora::test::RunningStation;

namespace {

// A connection to the station on 127.0.0.1, closed when destroyed.
class Connection {
public:
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 &&
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        timeval wait{10, 0};
        if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    // Sends `request` and reads one whole answer: its header and as many body bytes as its
    // Content-Length says (none for HEAD). Empty when nothing came.
    QByteArray Ask(const QByteArray& request, bool head = false) {
        // A partial send counts as failure and gives an empty answer.
        if (::send(fd_, request.constData(), request.size(), MSG_NOSIGNAL) != request.size()) {
            return {};
        }
        QByteArray answer;
        qsizetype end = -1;
        qint64 length = 0;
        // Reads until the blank line is found and the header, its four terminating bytes and
        // Content-Length body bytes have all arrived. A header ending at 100 with length 10 needs
        // 114 bytes. A close, error or timeout ends the loop with whatever came.
        while (end < 0 || answer.size() < end + 4 + length) {
            char chunk[65536];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            answer.append(chunk, got);
            // The header is examined only once, when the blank line first appears. For HEAD the
            // length stays 0, because that answer names a Content-Length but carries no body.
            if (end < 0 && (end = answer.indexOf("\r\n\r\n")) >= 0 && !head) {
                // Lowercased so the field name matches in any case.
                const QByteArray lower = answer.left(end).toLower();
                const qsizetype at = lower.indexOf("\r\ncontent-length: ");
                if (at >= 0)
                    length = lower.mid(at + 18, lower.indexOf('\r', at + 2) - at - 18).toLongLong();
            }
        }
        return answer;
    }

    // Whether the station has closed the connection (nothing more to read, end of stream).
    bool ClosedByStation() {
        char byte;
        // recv gives 0 only at end of stream. Received data or a timeout (-1) both count as not
        // closed.
        return ::recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_;
};

// The answer with its header fields in name order, one per line, then a blank line and the body.
QByteArray Normalised(const QByteArray& answer) {
    // An answer without a blank line is returned unchanged.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    // Split on '\n' and trimmed of '\r', so the expected strings are written with plain '\n' and
    // their fields in name order, such as Accept-Ranges before Content-Length.
    QList<QByteArray> lines = answer.left(end).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    // Starts after the first line, so the status line stays first.
    std::sort(lines.begin() + 1, lines.end());
    return lines.join('\n') + "\n\n" + answer.mid(end + 4);
}

// `extra` holds whole header lines, each ending in "\r\n"; the blank line that ends the header is
// added here.
QByteArray Get(const QByteArray& target, const QByteArray& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

}  // namespace

class TestStationRaw : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void keptAliveForAHundredRequests();

private:
    // One station from the demo library serves every row and the keep-alive test.
    RunningStation station_{QStringLiteral(LUMORA_DEMO_LIBRARY)};
};

void TestStationRaw::initTestCase() {
    QVERIFY2(station_.Start(), "the demo library is built with the station");
}

void TestStationRaw::answers_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");  // normalised; %SIZE% the size of song 101's MP3
    QTest::addColumn<QByteArray>("body");      // "mp3:FROM-TO": those bytes of song 101's MP3

    // Shared field lines end in '\n', as Normalised writes them.
    const QByteArray keep = "Keep-Alive: timeout=5, max=100\n";
    const QByteArray json = "Content-Type: application/json; charset=utf-8\n";
    const QByteArray mp3 = "Accept-Ranges: bytes\n";
    const QByteArray empty = R"({"errorCode":22000,"data":{"songList":[]}})";

    // An unknown channel still gets 200, with empty names and an empty song list.
    QTest::newRow("a playlist of an unknown channel")
        << Get("/dev/api/?tn=playlist&id=public_nothing")
        << "HTTP/1.1 200 OK\nContent-Length: 86\n" + json + keep +
               "\n"
               R"({"error_code":22000,"result":{"channel":"","channel_name":"","count":0,)"
               R"("songlist":[]}})"
        << QByteArray();
    QTest::newRow("song info of an unknown id")
        << Get("/data/music/songinfo?songIds=1")
        << "HTTP/1.1 200 OK\nContent-Length: 42\n" + json + keep + "\n" + empty << QByteArray();
    // A range applies to JSON answers too. 417 is the full length of song 101's info, the same
    // length the HEAD row reports.
    QTest::newRow("a part of a JSON answer")
        << Get("/data/music/songinfo?songIds=101", "Range: bytes=0-9\r\n")
        << "HTTP/1.1 206 Partial Content\nContent-Length: 10\nContent-Range: bytes 0-9/417\n" +
               json + keep + "\n{\"errorCod"
        << QByteArray();
    // Ask is told it is HEAD, so it stops at the header instead of waiting for 417 body bytes.
    QTest::newRow("the head of a JSON answer")
        << QByteArray("HEAD /data/music/songinfo?songIds=101 HTTP/1.1\r\nHost: x\r\n\r\n")
        << "HTTP/1.1 200 OK\n" + mp3 + "Content-Length: 417\n" + json + keep + "\n"
        << QByteArray();
    QTest::newRow("a whole stream")
        << Get("/mp3/101.mp3")
        << "HTTP/1.1 200 OK\n" + mp3 + "Content-Length: %SIZE%\nContent-Type: audio/mpeg\n" + keep +
               "\n"
        << QByteArray("mp3:0-");
    QTest::newRow("a stream's first hundred bytes")
        << Get("/mp3/101.mp3", "Range: bytes=0-99\r\n")
        << "HTTP/1.1 206 Partial Content\n" + mp3 +
               "Content-Length: 100\nContent-Range: bytes 0-99/%SIZE%\nContent-Type: "
               "audio/mpeg\n" +
               keep + "\n"
        << QByteArray("mp3:0-99");
    QTest::newRow("a range past the end of a stream")
        << Get("/mp3/101.mp3", "Range: bytes=999999999-\r\n")
        << "HTTP/1.1 416 Range Not Satisfiable\n" + mp3 +
               "Content-Length: 0\nContent-Range: bytes */%SIZE%\nContent-Type: audio/mpeg\n" +
               keep + "\n"
        << QByteArray();
    // A range whose start is after its end gets 416 even for a path the station lacks, with no
    // Accept-Ranges or Content-Type.
    QTest::newRow("a malformed range, whatever the path")
        << Get("/nothing", "Range: bytes=9-1\r\n")
        << "HTTP/1.1 416 Range Not Satisfiable\nContent-Length: 0\n" + keep + "\n"
        << QByteArray();
    QTest::newRow("lyrics of a song without lyrics")
        << Get("/lrc/107.lrc")
        << "HTTP/1.1 404 Not Found\nContent-Length: 10\nContent-Type: text/plain\n" + keep +
               "\nno lyrics\n"
        << QByteArray();
    QTest::newRow("a cover asked with the wrong type")
        << Get("/cover/101.png")
        << "HTTP/1.1 404 Not Found\nContent-Length: 14\nContent-Type: text/plain\n" + keep +
               "\nno such cover\n"
        << QByteArray();
    QTest::newRow("a stream of an unknown song")
        << Get("/mp3/999.mp3")
        << "HTTP/1.1 404 Not Found\nContent-Length: 10\nContent-Type: text/plain\n" + keep +
               "\nnot found\n"
        << QByteArray();
    // Unknown paths get an empty 404 without Content-Type, unlike the song-related 404s above that
    // carry a text body.
    QTest::newRow("a path the station does not have")
        << Get("/etc/passwd") << "HTTP/1.1 404 Not Found\nContent-Length: 0\n" + keep + "\n"
        << QByteArray();
    QTest::newRow("another method than GET and HEAD")
        << QByteArray(
               "POST /data/music/songinfo?songIds=101 HTTP/1.1\r\nHost: x\r\n"
               "Content-Length: 3\r\n\r\nabc")
        << "HTTP/1.1 404 Not Found\nContent-Length: 0\n" + keep + "\n"
        << QByteArray();
    // When the client asks to close, Connection: close replaces the Keep-Alive field.
    QTest::newRow("the client asks to close")
        << Get("/data/music/songinfo?songIds=1", "Connection: close\r\n")
        << "HTTP/1.1 200 OK\nConnection: close\nContent-Length: 42\n" + json + "\n" + empty
        << QByteArray();
    // 8200 filler bytes push the target past 8192, which gets 414 with no body.
    QTest::newRow("a target longer than 8192 bytes")
        << Get("/data/music/songinfo?songIds=1&x=" + QByteArray(8200, 'x'))
        << "HTTP/1.1 414 URI Too Long\nContent-Length: 0\n" + keep + "\n"
        << QByteArray();
}

// "%SIZE%" becomes the MP3's byte count, and an "mp3:" body appends that slice of the file.
// "mp3:0-99" gives mid(0, 100); "mp3:0-" runs to size − 1, the whole stream.
void TestStationRaw::answers() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, body);
    const QByteArray file = FileBytes(station_.library().Find(101)->mp3Path);
    QVERIFY(!file.isEmpty());
    expected.replace("%SIZE%", QByteArray::number(file.size()));
    if (body.startsWith("mp3:")) {
        const QList<QByteArray> range = body.mid(4).split('-');
        const qsizetype from = range.at(0).toLongLong();
        const qsizetype to = range.at(1).isEmpty() ? file.size() - 1 : range.at(1).toLongLong();
        expected += file.mid(from, to - from + 1);
    }

    Connection connection(station_.port());
    QVERIFY(connection.IsOpen());
    const QByteArray answer = Normalised(connection.Ask(request, request.startsWith("HEAD")));
    // Short answers are compared directly so a failure shows both texts. Longer ones, such as the
    // whole stream, compare sizes first and then the bytes.
    if (answer.size() < 2000) {
        QCOMPARE(answer, expected);
    } else {
        QCOMPARE(answer.size(), expected.size());
        QVERIFY(answer == expected);
    }
}

// Ninety-nine answers keep the connection (a client's song starts in a row, four requests each);
// the hundredth says "Connection: close" and the station closes.
void TestStationRaw::keptAliveForAHundredRequests() {
    // All hundred requests travel on one connection. Keep-Alive appears on the first ninety-nine,
    // Connection: close only on the hundredth, and then the station must end the stream.
    Connection connection(station_.port());
    QVERIFY(connection.IsOpen());
    for (int request = 1; request <= 100; ++request) {
        const QByteArray answer = connection.Ask(Get("/lrc/107.lrc"));
        QVERIFY2(answer.startsWith("HTTP/1.1 404 Not Found\r\n"), answer.constData());
        QCOMPARE(answer.contains("\r\nKeep-Alive: timeout=5, max=100\r\n"), request < 100);
        QCOMPARE(answer.contains("\r\nConnection: close\r\n"), request == 100);
    }
    QVERIFY(connection.ClosedByStation());
}

QTEST_GUILESS_MAIN(TestStationRaw)
#include "tst_stationraw.moc"
