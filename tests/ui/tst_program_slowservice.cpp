// The built program, on a private X server, against a service that is late, trickles or never
// answers: the window keeps answering the window manager while a song start waits; a newer
// 下一曲 replaces a start still waiting; a close during a request ends the program at once with
// the user's files saved as at any close; and a start at full speed makes the same requests in the
// same order as it always has, on one kept-alive connection.
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "SlowService.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "support/FileContent.h"
#include "support/XvfbServer.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/PlayerView.h"

using lumora::test::SlowService;
using Pace = lumora::test::SlowService::Pace;
Q_DECLARE_METATYPE(Pace)

namespace {

lumora::test::XvfbServer* xvfb = nullptr;
constexpr int kWaitMs = 30000;

const QByteArray kSongLink = "/data/music/songlink?songIds=";

// The user's files from earlier runs, in the folder beside the program.
QByteArray UserStyle() {
    return lumora::Utf8ToText(
        "[GECI]\r\n字体型号=1\r\n字体大小=4\r\n字体加粗=真\r\n字体选中=假\r\n字体下划线=假\r\n"
        "文字颜色1=255\r\n文字颜色2=65280\r\n文字颜色3=16711680\r\n文字渐变=1\r\n");
}

QByteArray UserFavourites() {
    return lumora::Utf8ToText(
        "[Rect]\r\nRows=1\r\nCols=8\r\n[Setting]\r\nWidth=199\r\nHeight=300\r\n[Cols]\r\n"
        "Width0=90\r\nName0=歌曲名称\r\nWidth1=90\r\nName1=歌手名称\r\n[0]\r\n0=海风\r\n1=林夏\r\n"
        "2=http://h/9.mp3\r\n3=http://h/9.jpg\r\n4=夏日\r\n5=\r\n6=128\r\n7=\r\n");
}

QByteArray RowSections(const QByteArray& file) {
    return file.mid(file.indexOf("\r\n[0]\r\n"));
}

// The window manager's side of the X connection: asks a window to close with WM_DELETE_WINDOW.
class WindowManagerSide {
public:
    explicit WindowManagerSide(const QByteArray& display) {
        connection_ = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection_)) return;
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
    }
    ~WindowManagerSide() { xcb_disconnect(connection_); }

    bool ok() const { return !xcb_connection_has_error(connection_) && deleteWindow_ != 0; }

    void Close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols_;
        event.data.data32[0] = deleteWindow_;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        // A round trip before the connection may close: the X server drops the requests still
        // unread of a client whose socket it has found closed.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Pings the window (_NET_WM_PING) every 50 ms for `forMs` and returns the longest time one
    // ping waited for its answer; a ping still unanswered at the end counts until then. Answers go
    // to the root window, where substructure notification lets this side see them.
    qint64 LongestPingWait(xcb_window_t window, int forMs) {
        // The answer is sent to the root window for the window manager's redirection, so this
        // side stands in for a window manager meanwhile: it takes the redirection (-1 when a
        // window manager holds it) and lets windows map and move as they ask.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* taken = xcb_request_check(
            connection_, xcb_change_window_attributes_checked(connection_, screen->root,
                                                              XCB_CW_EVENT_MASK, &mask));
        if (taken != nullptr) {
            free(taken);
            return -1;
        }
        const xcb_atom_t ping = Atom("_NET_WM_PING");
        QElapsedTimer clock;
        clock.start();
        QHash<uint32_t, qint64> sentAt;
        qint64 longest = 0;
        qint64 nextPingAt = 0;
        uint32_t serial = 1;
        while (clock.elapsed() < forMs) {
            if (clock.elapsed() >= nextPingAt) {
                xcb_client_message_event_t event{};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = window;
                event.type = protocols_;
                event.data.data32[0] = ping;
                event.data.data32[1] = serial;  // the time field, used here to match the answer
                event.data.data32[2] = window;
                xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&event));
                xcb_flush(connection_);
                sentAt.insert(serial++, clock.elapsed());
                nextPingAt += 50;
            }
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&wait, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CLIENT_MESSAGE) {
                    const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                    const uint32_t which = answer->data.data32[1];
                    if (answer->data.data32[0] == ping && sentAt.contains(which))
                        longest = qMax(longest, clock.elapsed() - sentAt.take(which));
                } else if (type == XCB_MAP_REQUEST) {
                    xcb_map_window(connection_,
                                   reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                } else if (type == XCB_CONFIGURE_REQUEST) {
                    const auto* asked = reinterpret_cast<xcb_configure_request_event_t*>(event);
                    const uint32_t values[] = {uint32_t(asked->x), uint32_t(asked->y), asked->width,
                                               asked->height};
                    xcb_configure_window(connection_, asked->window,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                         values);
                }
                free(event);
            }
            xcb_flush(connection_);
        }
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &none);
        xcb_flush(connection_);
        for (const qint64 at : std::as_const(sentAt))
            longest = qMax(longest, clock.elapsed() - at);
        return longest;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, qstrlen(name), name), nullptr);
        if (reply == nullptr) return 0;
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t protocols_ = 0;
    xcb_atom_t deleteWindow_ = 0;
};

bool XDoTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The X window whose title is exactly `title`, 0 while there is none.
xcb_window_t WindowTitled(const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--name"),
                  QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!search.waitForFinished(10000)) return 0;
    return search.readAllStandardOutput().split('\n').value(0).trimmed().toUInt();
}

// Where the next-song button lies in the window: the form's fixed place.
QPoint NextSongPoint() {
    lumora::CurrentSong song;
    lumora::MainWindow form(song);
    lumora::PictureButton* next = form.音乐播放外形框->下一曲;
    return next->mapTo(&form, next->rect().center());
}

void Click(xcb_window_t window, QPoint point) {
    // xdotool's --sync waits for the pointer to move, which it never does when it is already
    // there (a second click on the same button): move it aside first.
    XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QStringLiteral("1"), QStringLiteral("1")});
    XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
             QString::number(window), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

// True once the service has been asked for a target starting with `prefix`.
bool WaitUntilAsked(const SlowService& service, const QByteArray& prefix) {
    return WaitUntil(
        [&] {
            for (const QByteArray& target : service.Targets())
                if (target.startsWith(prefix)) return true;
            return false;
        },
        kWaitMs);
}

// The program copied into a folder of its own (it keeps its files beside itself), started against
// `service` on the private X server.
class RunningProgram {
public:
    bool Start(SlowService& service) {
        QFile demo(QStringLiteral(LUMORA_DEMO_LIBRARY "/mp3/101.mp3"));
        if (demo.open(QIODevice::ReadOnly)) service.SetStream(demo.readAll());
        const QString program = folder_.filePath(QStringLiteral("lumora"));
        if (!QFile::copy(QStringLiteral(LUMORA_PROGRAM), program)) return false;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb->display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), folder_.path());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program,
                       {QStringLiteral("--service"),
                        QStringLiteral("http://") + QString::fromLatin1(service.HostPort())});
        if (!process_.waitForStarted(5000)) return false;
        return WaitUntil(
            [this] { return (window_ = WindowTitled(QStringLiteral("LumoraV1.0"))) != 0; },
            kWaitMs);
    }
    ~RunningProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    QString File(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
    xcb_window_t window() const { return window_; }
    QProcess& process() { return process_; }

private:
    QTemporaryDir folder_;
    QProcess process_;
    xcb_window_t window_ = 0;
};

}  // namespace

class ProgramSlowServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAnswersWhileTheStartWaits_data();
    void windowAnswersWhileTheStartWaits();
    void newerNextSongReplacesAWaitingStart();
    void closeDuringRequestEndsAtOnce_data();
    void closeDuringRequestEndsAtOnce();
    void normalStartAsksAsBefore();
    void songStartAsksOnOneConnection_data();
    void songStartAsksOnOneConnection();
};

void ProgramSlowServiceTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed: the window cannot be clicked");
}

// While a song start waits on a late, trickling or silent service, the window answers the window
// manager's pings at once (a desktop offers to force-quit a window silent for 5 s).
void ProgramSlowServiceTest::windowAnswersWhileTheStartWaits_data() {
    QTest::addColumn<QByteArray>("heldPrefix");
    QTest::addColumn<Pace>("pace");
    QTest::newRow("the song link 2.5 s late") << kSongLink << Pace{2500};
    QTest::newRow("the song link never comes") << kSongLink << Pace{0, false, true};
    QTest::newRow("the lyric file trickles") << QByteArray("/lrc/") << Pace{0, true};
}

void ProgramSlowServiceTest::windowAnswersWhileTheStartWaits() {
    QFETCH(QByteArray, heldPrefix);
    QFETCH(Pace, pace);
    SlowService service;
    QVERIFY(service.Start());
    RunningProgram program;
    QVERIFY(program.Start(service));
    WindowManagerSide side(xvfb->display());
    QVERIFY(side.ok());
    // The window answers at all, before anything is held.
    const qint64 idle = side.LongestPingWait(program.window(), 300);
    if (idle < 0) QSKIP("a window manager holds the root window's redirection");
    QVERIFY2(idle < 300, "the window does not answer pings at all");
    service.SetPace(heldPrefix, pace);
    Click(program.window(), NextSongPoint());
    QVERIFY(WaitUntilAsked(service, heldPrefix));
    const qint64 longest = side.LongestPingWait(program.window(), 2000);
    qInfo("longest wait for a ping's answer during the start: %lld ms", longest);
    // A window held by the request would not answer for the whole 2 s; the bound leaves room
    // for a loaded machine.
    QVERIFY2(longest < 1000, qPrintable(QStringLiteral("a ping waited %1 ms").arg(longest)));
    QVERIFY(program.process().state() == QProcess::Running);
}

// A second 下一曲 while the first start waits for its song link: the first start gives up, its
// later requests are never made, its song never shows, and the newer song plays.
void ProgramSlowServiceTest::newerNextSongReplacesAWaitingStart() {
    SlowService service;
    QVERIFY(service.Start());
    RunningProgram program;
    QVERIFY(program.Start(service));
    service.SetPace(kSongLink + "1", Pace{0, false, true});
    Click(program.window(), NextSongPoint());
    QVERIFY(WaitUntil([&] { return service.Asked(kSongLink + "1"); }, kWaitMs));
    // A second click, not the second half of a double click.
    QTest::qWait(600);
    Click(program.window(), NextSongPoint());

    QStringList titles;
    QVERIFY(WaitUntil(
        [&] {
            QProcess name;
            name.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowname"), QString::number(program.window())});
            if (name.waitForFinished(5000))
                titles.append(QString::fromUtf8(name.readAllStandardOutput().trimmed()));
            return service.Asked("/mp3/2.mp3");
        },
        kWaitMs));
    QTest::qWait(500);
    const QList<QByteArray> asked = service.Targets();
    const bool olderGaveUp = !asked.contains("/lrc/1.lrc") &&
                             !asked.contains("/data/music/songinfo?songIds=1") &&
                             !asked.contains("/mp3/1.mp3");
    QVERIFY2(olderGaveUp, asked.join(' ').constData());
    QVERIFY(asked.contains("/data/music/songinfo?songIds=2"));
    for (const QString& title : std::as_const(titles)) {
        QVERIFY2(
            !title.contains(QStringLiteral("Song 1")) && !title.contains(QStringLiteral("Album 1")),
            qPrintable(title));
    }
    QVERIFY(program.process().state() == QProcess::Running);
}

void ProgramSlowServiceTest::closeDuringRequestEndsAtOnce_data() {
    QTest::addColumn<QByteArray>("heldPrefix");
    QTest::addColumn<Pace>("pace");
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("window closed while the song link never comes")
        << kSongLink << Pace{0, false, true} << false;
    QTest::newRow("SIGTERM while the song link never comes")
        << kSongLink << Pace{0, false, true} << true;
    QTest::newRow("SIGTERM while the cover trickles")
        << QByteArray("/cover/") << Pace{0, true} << true;
    QTest::newRow("window closed while the lyric file never comes")
        << QByteArray("/lrc/") << Pace{0, false, true} << false;
}

void ProgramSlowServiceTest::closeDuringRequestEndsAtOnce() {
    QFETCH(QByteArray, heldPrefix);
    QFETCH(Pace, pace);
    QFETCH(bool, bySignal);
    SlowService service;
    QVERIFY(service.Start());
    RunningProgram program;
    lumora::test::WriteFile(program.File("gcsz.ini"), UserStyle());
    lumora::test::WriteFile(program.File("scgq.ini"), UserFavourites());
    QVERIFY(program.Start(service));
    service.SetPace(heldPrefix, pace);
    Click(program.window(), NextSongPoint());
    QVERIFY(WaitUntilAsked(service, heldPrefix));
    QTest::qWait(300);
    QVERIFY(program.process().state() == QProcess::Running);

    QElapsedTimer closing;
    closing.start();
    if (bySignal) {
        ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    } else {
        WindowManagerSide side(xvfb->display());
        QVERIFY(side.ok());
        side.Close(program.window());
    }
    QVERIFY(program.process().waitForFinished(kWaitMs));
    const qint64 tookMs = closing.elapsed();
    qInfo("closed after %lld ms", tookMs);
    // Waiting for the request would take its 10 s or 20 s bound.
    QVERIFY2(tookMs < 2000, qPrintable(QStringLiteral("the close took %1 ms").arg(tookMs)));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(lumora::test::ReadFile(program.File("gcsz.ini")), UserStyle());
    QCOMPARE(RowSections(lumora::test::ReadFile(program.File("scgq.ini"))),
             RowSections(UserFavourites()));
}

// The requests of the start-up and of one song start, as the service sees them: each service
// request an HTTP/1.1 GET on one kept-alive connection, each download a one-shot HTTP/1.0 GET
// accepting anything, in the order song link, lyric file, song info, cover, then the stream.
void ProgramSlowServiceTest::normalStartAsksAsBefore() {
    SlowService service;
    QVERIFY(service.Start());
    RunningProgram program;
    QVERIFY(program.Start(service));
    Click(program.window(), NextSongPoint());
    QVERIFY(WaitUntil([&service] { return service.Asked("/mp3/1.mp3"); }, kWaitMs));
    const QList<SlowService::Request> log = service.Log();
    QList<QByteArray> lines;
    for (const SlowService::Request& request : log)
        lines.append(request.line);
    const QList<QByteArray> expected{
        "GET /dev/api/?tn=playlist&id=public_tuijian_rege HTTP/1.1",
        "GET /data/music/songlink?songIds=1 HTTP/1.1",
        "GET /lrc/1.lrc HTTP/1.0",
        "GET /data/music/songinfo?songIds=1 HTTP/1.1",
        "GET /cover/1.jpg HTTP/1.0",
    };
    QVERIFY(lines.size() > expected.size());
    QCOMPARE(lines.mid(0, expected.size()), expected);
    QVERIFY(lines.at(expected.size()).startsWith("GET /mp3/1.mp3 "));
    for (const int download : {2, 4}) {
        QVERIFY2(log.at(download).headers.contains("Accept: */*\r\n"),
                 log.at(download).headers.constData());
    }
    QCOMPARE(log.at(1).connection, log.at(0).connection);
    QCOMPARE(log.at(3).connection, log.at(0).connection);
    QSet<int> used;
    for (int i = 1; i < expected.size(); ++i)
        used.insert(log.at(i).connection);
    qInfo("connections opened for the song start's four requests: %lld",
          static_cast<long long>(used.size()));
}

// Each song start's four requests, song link, lyric file, song info and cover, go in that order on
// the one kept-alive connection that carried the start-up's playlist; the stream comes on a
// connection of its own. A second start finds that connection still open and uses it again.
void ProgramSlowServiceTest::songStartAsksOnOneConnection_data() {
    QTest::addColumn<int>("starts");
    QTest::newRow("the first song start: on the playlist's connection") << 1;
    QTest::newRow("the next song start: on the connection the one before kept") << 2;
}

void ProgramSlowServiceTest::songStartAsksOnOneConnection() {
    QFETCH(int, starts);
    SlowService service;
    QVERIFY(service.Start());
    RunningProgram program;
    QVERIFY(program.Start(service));
    for (int song = 1; song <= starts; ++song) {
        // A second click, not the second half of a double click.
        if (song > 1) QTest::qWait(600);
        Click(program.window(), NextSongPoint());
        const QByteArray stream = "/mp3/" + QByteArray::number(song) + ".mp3";
        QVERIFY(WaitUntil([&] { return service.Asked(stream); }, kWaitMs));
    }
    const QList<SlowService::Request> log = service.Log();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.at(0).line,
             QByteArray("GET /dev/api/?tn=playlist&id=public_tuijian_rege HTTP/1.1"));
    const int kept = log.at(0).connection;
    for (int song = 1; song <= starts; ++song) {
        const QByteArray id = QByteArray::number(song);
        const QList<QByteArray> expected{kSongLink + id, "/lrc/" + id + ".lrc",
                                         "/data/music/songinfo?songIds=" + id,
                                         "/cover/" + id + ".jpg"};
        QList<QByteArray> asked;
        QSet<int> connections;
        QSet<int> streamConnections;
        for (const SlowService::Request& request : log) {
            const QByteArray target = request.line.split(' ').value(1);
            if (expected.contains(target)) {
                asked.append(target);
                connections.insert(request.connection);
            } else if (target == "/mp3/" + id + ".mp3") {
                streamConnections.insert(request.connection);
            }
        }
        QCOMPARE(asked, expected);
        QCOMPARE(connections, QSet<int>{kept});
        QVERIFY(!streamConnections.isEmpty() && !streamConnections.contains(kept));
    }
}

int main(int argc, char** argv) {
    return lumora::test::ExecOnPrivateX<ProgramSlowServiceTest, QApplication>(argc, argv, &xvfb);
}

#include "tst_program_slowservice.moc"
