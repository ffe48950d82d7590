/*
 * Places a window through sway's IPC socket, which it finds through SWAYSOCK. Exchange frames one
 * request, sends it and reads the matching reply, all within one time budget. Any broken step
 * drops the connection, and the next call reconnects. Place is meant to be called again and again:
 * it reads the tree, floats the window, waits for the expected content size, and only then moves
 * it. NotYet means "call again later".
 */
#include "ui/SwayPlacement.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumora {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
// A header is the 6-byte magic followed by two 32-bit words: the payload length, then the message
// type.
constexpr int kHeaderSize = kMagicSize + 8;
constexpr unsigned kRunCommand = 0;
constexpr unsigned kGetTree = 4;
constexpr int kExchangeMs = 1000;
// A tree of a few hundred windows stays far below this; anything longer is not sway talking.
constexpr quint32 kLargestReply = 16 * 1024 * 1024;

// Whether a reply to commands says each of them succeeded.
bool AllSucceeded(const QByteArray& reply) {
    // A reply that is not a JSON array parses to an empty array and counts as failure.
    const QJsonArray results = QJsonDocument::fromJson(reply).array();
    if (results.isEmpty()) return false;
    for (const QJsonValue& result : results)
        if (!result.toObject().value(QStringLiteral("success")).toBool()) return false;
    return true;
}

// Waits for the socket to be ready for `events` within what is left of the exchange's time.
bool Ready(int socket, short events, const QElapsedTimer& since) {
    // Every wait draws on the same one-second budget, which runs from the start of the exchange,
    // so the send and the two reads share it.
    const qint64 left = kExchangeMs - since.elapsed();
    if (left <= 0) return false;
    pollfd entry{socket, events, 0};
    int got;
    do {
        // A poll interrupted by a signal is retried with the same remaining time.
        got = poll(&entry, 1, int(left));
    } while (got < 0 && errno == EINTR);
    return got == 1 && (entry.revents & events) != 0;
}

}  // namespace

QJsonObject SwayPlacement::NodeOfWindow(const QJsonObject& node, qint64 window) {
    // Nodes without a window id read as -1, so they never match a real id.
    if (node.value(QStringLiteral("window")).toInteger(-1) == window) return node;
    // The search is depth-first through tiled and floating children and returns the first match.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = NodeOfWindow(child.toObject(), window);
            if (!found.isEmpty()) return found;
        }
    return {};
}

QRect SwayPlacement::RectOf(const QJsonObject& node, const char* key) {
    const QJsonObject rect = node.value(QLatin1String(key)).toObject();
    // Keys that are missing read as 0.
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(),
                 rect.value(QStringLiteral("height")).toInt());
}

std::unique_ptr<SwayPlacement> SwayPlacement::FromEnvironment() {
    const QString path = qEnvironmentVariable("SWAYSOCK");
    // Without SWAYSOCK there is no sway to talk to, and the caller gets nullptr.
    if (path.isEmpty()) return nullptr;
    return std::make_unique<SwayPlacement>(path);
}

SwayPlacement::SwayPlacement(QString socketPath) : path_(std::move(socketPath)) {}

SwayPlacement::~SwayPlacement() {
    Disconnect();
}

bool SwayPlacement::Connect() {
    // An open connection is reused across exchanges.
    if (socket_ >= 0) return true;
    const QByteArray path = path_.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path starts zero-filled and the path must be shorter than it, so the terminating zero
    // stays in place.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return false;
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Disconnect();
        return false;
    }
    return true;
}

void SwayPlacement::Disconnect() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
}

QByteArray SwayPlacement::Exchange(unsigned type, const QByteArray& payload) {
    if (!Connect()) return {};
    QElapsedTimer since;
    since.start();
    // A broken exchange leaves the stream out of step: the next one starts on a new connection.
    const auto fail = [this] {
        Disconnect();
        return QByteArray();
    };
    // For example, the payload "floating enable" makes a request of 6 + 8 + 15 = 29 bytes.
    QByteArray request(kMagic, kMagicSize);
    const quint32 header[2] = {quint32(payload.size()), quint32(type)};
    request.append(reinterpret_cast<const char*>(header), sizeof header);
    request.append(payload);
    // send may write only part of the request, so the loop carries on from where it stopped.
    for (qsizetype sent = 0; sent < request.size();) {
        if (!Ready(socket_, POLLOUT, since)) return fail();
        const ssize_t wrote =
            send(socket_, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return fail();
        sent += wrote;
    }
    // Reads until `want` bytes are in `into`.
    const auto fill = [&](QByteArray& into, qsizetype want) {
        while (into.size() < want) {
            if (!Ready(socket_, POLLIN, since)) return false;
            char chunk[16384];
            const ssize_t got = recv(
                socket_, chunk, size_t(std::min<qsizetype>(want - into.size(), sizeof chunk)), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into.append(chunk, got);
        }
        return true;
    };
    QByteArray head;
    if (!fill(head, kHeaderSize) || !head.startsWith(kMagic)) return fail();
    quint32 answer[2];
    std::memcpy(answer, head.constData() + kMagicSize, sizeof answer);
    // A reply must fit within kLargestReply and carry the type that was sent.
    if (answer[0] > kLargestReply || answer[1] != type) return fail();
    QByteArray body;
    // A zero-length body returns empty, the same as a failure.
    if (!fill(body, qsizetype(answer[0]))) return fail();
    return body;
}

SwayPlacement::Result SwayPlacement::Place(unsigned long window, QPoint topLeft, QSize size) {
    const QByteArray tree = Exchange(kGetTree, {});
    // An empty reply means the tree could not be read.
    if (tree.isEmpty()) return Result::Failed;
    const QJsonObject node = NodeOfWindow(QJsonDocument::fromJson(tree).object(), qint64(window));
    // The window is not in the tree yet, so the caller should try again.
    if (node.isEmpty()) return Result::NotYet;
    // The criteria pick out the container by its X11 window id.
    const QByteArray criteria = "[id=" + QByteArray::number(quint64(window)) + "] ";
    if (node.value(QStringLiteral("type")).toString() != QStringLiteral("floating_con")) {
        // Floated first: its border and title change, which the next look at the tree sees.
        return AllSucceeded(Exchange(kRunCommand, criteria + "floating enable")) ? Result::NotYet
                                                                                 : Result::Failed;
    }
    const QRect content = RectOf(node, "window_rect");
    // The window is not moved until sway reports the content size asked for.
    if (content.size() != size) return Result::NotYet;
    // sway's "move position" places the container's corner, its title above the window and its
    // border beside it: the window sits that much further right and down.
    const QPoint inset(content.x(), content.y() + RectOf(node, "deco_rect").height());
    const QPoint corner = topLeft - inset;
    const QByteArray command = criteria + "move absolute position " +
                               QByteArray::number(corner.x()) + " " +
                               QByteArray::number(corner.y());
    // Placed only when sway reports that the move command succeeded.
    return AllSucceeded(Exchange(kRunCommand, command)) ? Result::Placed : Result::Failed;
}

}  // namespace lumora
