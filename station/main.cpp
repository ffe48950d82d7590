// lumora-station: the local music station.
//   lumora-station [--listen HOST:PORT] [--library DIR]
// Prints the address it listens on as the first line of standard output ("127.0.0.1:18765";
// with port 0 the port chosen), logs one line per request to standard error, and stops with
// exit code 0 on SIGINT or SIGTERM. Started by the user's service manager with a listening
// socket of its own (socket activation), it serves on that socket and --listen is not used.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "station/Library.h"
#include "station/Station.h"

namespace {

using lumora::station::Library;
using lumora::station::Station;

constexpr const char* kDefaultListen = "127.0.0.1:18765";
constexpr int kUsageExit = 2;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: lumora-station [--listen HOST:PORT] [--library DIR]\n"
                 "  --listen   address to serve on (default %s; port 0 picks a free port)\n"
                 "  --library  folder holding library.tsv (default: the demo library)\n",
                 kDefaultListen);
}

struct Options {
    std::string host = "127.0.0.1";
    int port = 18765;
    QString library;
};

// HOST:PORT with PORT 0 to 65535; [v6]:PORT for IPv6.
bool ParseListen(const QString& text, Options& options) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) return false;
    QString host = text.left(colon);
    const QString port = text.mid(colon + 1);
    if (port.size() > 5) return false;
    for (QChar ch : port) {
        if (ch < u'0' || ch > u'9') return false;
    }
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || port.toInt() > 65535) return false;
    options.host = host.toStdString();
    options.port = port.toInt();
    return true;
}

// Returns the exit code to end with, or -1 to go on.
int ParseArguments(const QStringList& arguments, Options& options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = name.indexOf(u'='); name.startsWith(u"--") && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        if (name == u"--help" || name == u"-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (name != u"--listen" && name != u"--library") {
            std::fprintf(stderr, "lumora-station: unknown argument \"%s\"\n",
                         qUtf8Printable(arguments[i]));
            PrintUsage(stderr);
            return kUsageExit;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                std::fprintf(stderr, "lumora-station: %s needs a value\n", qUtf8Printable(name));
                return kUsageExit;
            }
            value = arguments[++i];
        }
        if (name == u"--listen" && !ParseListen(value, options)) {
            std::fprintf(stderr, "lumora-station: --listen wants HOST:PORT, not \"%s\"\n",
                         qUtf8Printable(value));
            return kUsageExit;
        }
        if (name == u"--library") options.library = value;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (const int code = ParseArguments(app.arguments(), options); code >= 0) return code;
    if (options.library.isEmpty()) {
        options.library = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("../share/lumora-station/library"));
    }

    auto library = std::make_shared<Library>();
    QStringList problems;
    const bool loaded = library->Load(options.library, &problems);
    for (const QString& problem : problems) {
        std::fprintf(stderr, "lumora-station: %s\n", qUtf8Printable(problem));
    }
    if (!loaded) {
        std::fprintf(stderr, "lumora-station: no library at %s\n",
                     qUtf8Printable(QDir::cleanPath(options.library)));
        return 1;
    }
    std::fprintf(stderr, "lumora-station: %zu songs from %s\n", library->songs().size(),
                 qUtf8Printable(library->dir()));

    // Signals are taken by sigwait() below; every thread started from here on inherits the mask,
    // so none of the server's threads is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Station station(library);
    std::mutex logLock;
    station.SetRequestLog([&logLock](const std::string& line) {
        std::lock_guard<std::mutex> hold(logLock);
        std::fprintf(stderr, "%s\n", line.c_str());
    });
    // Each connection's buffer is taken from the system on its own and given back when the
    // connection closes, so the memory of a crowd of connections returns once it has gone
    // (from the shared heap it would stay with the station).
    mallopt(M_MMAP_THRESHOLD, 16 * 1024);

    // Every connection is a descriptor: make room for the station's connection limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // The socket the service manager handed over (LISTEN_FDS, LISTEN_PID), the variables then
    // cleared so nothing started from here takes them for its own.
    const int inherited = sd_listen_fds(1);
    if (inherited > 1 || inherited < 0) {
        std::fprintf(stderr, "lumora-station: %d sockets handed over, one expected\n", inherited);
        return 1;
    }
    if (inherited == 1) {
        const int port = station.Adopt(SD_LISTEN_FDS_START);
        if (port < 0) {
            std::fprintf(stderr, "lumora-station: the socket handed over is not listening\n");
            return 1;
        }
        std::printf("%s\n", station.Address().c_str());
    } else {
        const int port = station.Bind(options.host, options.port);
        if (port < 0) {
            std::fprintf(
                stderr,
                "lumora-station: cannot listen on %s:%d (address in use or not available)\n",
                options.host.c_str(), options.port);
            return 1;
        }
        const bool ipv6 = options.host.find(':') != std::string::npos;
        std::printf("%s%s%s:%d\n", ipv6 ? "[" : "", options.host.c_str(), ipv6 ? "]" : "", port);
    }
    std::fflush(stdout);

    std::atomic<bool> served{false};
    bool serveOk = true;
    const pthread_t mainThread = pthread_self();
    std::thread server([&] {
        serveOk = station.Serve();
        served = true;
        pthread_kill(mainThread, SIGUSR1);
    });
    int received = 0;
    sigwait(&stopSignals, &received);
    // A signal may come before the server has started running; stop until it has ended.
    while (!served) {
        station.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.join();
    if (received == SIGUSR1 && !serveOk) {
        std::fprintf(stderr, "lumora-station: serving failed\n");
        return 1;
    }
    std::fprintf(stderr, "lumora-station: stopped\n");
    return 0;
}
