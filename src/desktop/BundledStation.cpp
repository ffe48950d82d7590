/*
 * Decides whether to run a station process from the program's own folder, and runs it.
 * StartWhenNoneAnswers starts one only when the given host is a loopback address, a short
 * non-blocking connect to it fails, and an executable lumora-station sits beside the program.
 * Start launches it and waits for its first output line; after that its output is read and dropped
 * as it arrives. Stop, which the destructor also runs, ends the process.
 */
#include "desktop/BundledStation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace lumora {

namespace {

struct HostAndPort {
    QByteArray host;
    int port = 80;
};

HostAndPort Split(const QByteArray& value) {
    // Without a port the whole value is the host and the port is 80; a colon counts only after the
    // last ']', so "[::1]:8080" gives host "::1" and port 8080, while "[::1]" keeps its inner
    // colons.
    HostAndPort result{value, 80};
    const qsizetype bracket = value.lastIndexOf(']');
    const qsizetype colon = value.lastIndexOf(':');
    if (colon >= 0 && colon > bracket) {
        result.host = value.left(colon);
        // A port that is not a number becomes 0, which LoopbackAnswers refuses.
        result.port = value.mid(colon + 1).toInt();
    }
    if (result.host.startsWith('[') && result.host.endsWith(']'))
        result.host = result.host.mid(1, result.host.size() - 2);
    return result;
}

}  // namespace

bool IsLoopbackHost(const QByteArray& host) {
    const QByteArray name = Split(host).host.toLower();
    if (name == "localhost" || name == "::1") return true;
    in_addr address{};
    return inet_pton(AF_INET, name.constData(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

bool LoopbackAnswers(const QByteArray& host, int timeoutMs) {
    const HostAndPort target = Split(host);
    if (target.port < 1 || target.port > 65535) return false;
    const bool six = target.host == "::1";
    const int socketFd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) return false;
    ::fcntl(socketFd, F_SETFL, ::fcntl(socketFd, F_GETFL) | O_NONBLOCK);
    int result = -1;
    if (six) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(target.port));
        address.sin6_addr = in6addr_loopback;
        result = ::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(target.port));
        if (target.host == "localhost" ||
            inet_pton(AF_INET, target.host.constData(), &address.sin_addr) != 1) {
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        result = ::connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    bool answered = result == 0;
    if (result != 0 && errno == EINPROGRESS) {
        pollfd waiting{socketFd, POLLOUT, 0};
        // A timeout or a failed poll leaves answered false; writability alone is not enough, since
        // SO_ERROR tells a refused connection from an accepted one.
        if (::poll(&waiting, 1, timeoutMs) == 1) {
            int failure = 0;
            socklen_t length = sizeof failure;
            answered = ::getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 &&
                       failure == 0;
        }
    }
    ::close(socketFd);
    return answered;
}

QString StationBesideProgram() {
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-station"));
    const QFileInfo file(path);
    // Empty when no executable regular file of that name is there, which StartWhenNoneAnswers
    // treats as nothing to start.
    return file.isFile() && file.isExecutable() ? path : QString();
}

BundledStation::~BundledStation() {
    Stop();
}

bool BundledStation::Start(const QString& program, const QByteArray& host, int readyMs) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Should the program die without stopping it, the station goes too; the port would
    // otherwise stay taken by a station nobody asked for.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(program, {QStringLiteral("--listen"), QString::fromLatin1(host)});
    if (!process_.waitForStarted(readyMs)) {
        Stop();
        return false;
    }
    // Its first line names the address once it listens.
    QElapsedTimer waited;
    waited.start();
    while (!process_.canReadLine()) {
        // The budget shrinks with each wait, so readyMs bounds the whole wait for the line, not
        // each read.
        const qint64 left = readyMs - waited.elapsed();
        if (left <= 0 || process_.state() == QProcess::NotRunning ||
            !process_.waitForReadyRead(static_cast<int>(left))) {
            // A line may have come with the last read or just before the process exited, so it
            // still counts as ready.
            if (process_.canReadLine()) break;
            // Why it did not come up (port taken, library missing) is for the user to see.
            Stop();
            std::fputs(process_.readAllStandardError().constData(), stderr);
            return false;
        }
    }
    // Later output (a line per request) is of no interest, but must not fill a pipe nobody
    // reads.
    process_.readAllStandardOutput();
    process_.readAllStandardError();
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                     [this] { process_.readAllStandardOutput(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                     [this] { process_.readAllStandardError(); });
    return true;
}

bool BundledStation::StartWhenNoneAnswers(const QByteArray& host) {
    // A station of the system (socket activation included) or of the user answers at once.
    constexpr int kProbeMs = 300;
    if (!IsLoopbackHost(host) || LoopbackAnswers(host, kProbeMs)) return false;
    const QString program = StationBesideProgram();
    // True only when this object started a station; a station that already answers gives false as
    // well.
    return !program.isEmpty() && Start(program, host);
}

void BundledStation::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // SIGTERM first, then a kill if it has not ended within three seconds, so Stop may block for
    // up to about six seconds.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

}  // namespace lumora
