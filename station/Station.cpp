#include "station/Station.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "station/Answers.h"
#include "station/Catalogue.h"
#include "station/Request.h"

namespace lumora::station {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// A songIds list longer than this is cut: the client asks for one song at a time.
constexpr int kMaxIdsPerRequest = 50;
// What every answer on a kept-alive connection says of it.
const std::string kKeepAlive = "timeout=" + std::to_string(Station::kIdleSeconds) +
                               ", max=" + std::to_string(Station::kRequestsPerConnection);
// A longer request target is answered with 414.
constexpr size_t kMaxTargetBytes = 8192;
// Room for a request's header up to kHeaderBytes, the answer's header and the reading buffer.
constexpr size_t kConnectionMemory = 2 * Station::kHeaderBytes;

// Whether `host` may be copied into links: a name or address with an optional port, nothing
// that could end the link or the JSON string early.
bool IsPlainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

std::vector<const Song*> SongsOfQuery(const Library& library, const std::string& value) {
    std::vector<const Song*> songs;
    const QList<QByteArray> parts = QByteArray::fromStdString(value).split(',');
    for (const QByteArray& part : parts) {
        if (static_cast<int>(songs.size()) >= kMaxIdsPerRequest) break;
        const QByteArray digits = part.trimmed();
        if (digits.isEmpty() || digits.size() > 9) continue;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (const Song* song = library.Find(digits.toInt())) songs.push_back(song);
    }
    return songs;
}

// Printable for the log: control bytes and non-ASCII shown as '?'.
std::string Printable(const std::string& text) {
    std::string out = text.substr(0, 300);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return out;
}

// The id of a file path "/PREFIX/DIGITS.SUFFIX" (DIGITS still as text), or nullopt when `path`
// is not of that form.
std::optional<std::string> FileId(const std::string& path, std::string_view prefix,
                                  std::string_view suffix) {
    if (path.size() <= prefix.size() + suffix.size() || !path.starts_with(prefix) ||
        !path.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits;
}

// Whether a request's header has more than kMaxHeaderLines lines or kHeaderBytes bytes. A header
// larger than the connection's buffer never comes this far: the server answers it with 431.
bool HeaderTooLarge(MHD_Connection* connection) {
    struct Count {
        unsigned lines = 0;
        size_t bytes = 0;
    } count;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* total, MHD_ValueKind, const char* name, const char* value) {
            auto* counted = static_cast<Count*>(total);
            ++counted->lines;
            // "Name: value" and its line end.
            counted->bytes += std::strlen(name) + (value ? std::strlen(value) : 0) + 4;
            return MHD_YES;
        },
        &count);
    return count.lines > Station::kMaxHeaderLines || count.bytes > Station::kHeaderBytes;
}

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// An answer before it is handed to the server: a body in memory or a part of an open file.
// Header fields go out sorted by name, as the station has always written them.
struct Reply {
    int status = 200;
    std::map<std::string, std::string, NoCaseLess> headers;
    std::string body;
    int fd = -1;  // owned; the body is [offset, offset + length) of it when open
    int64_t offset = 0;
    int64_t length = 0;

    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        if (fd >= 0) ::close(fd);
    }

    void Text(int code, const char* text, const char* type) {
        status = code;
        body = text;
        headers["Content-Type"] = type;
    }
};

// Cuts a whole answer of `size` bytes down to what the request's ranges ask for: 206 with
// Content-Range for one range, 416 with "bytes */SIZE" when the range misses it.
// Returns false when nothing is to be sent.
bool ApplyRanges(Reply& reply, const std::vector<ByteRange>& ranges, int64_t size) {
    const SettledRange settled = SettleRanges(ranges, size);
    if (settled.kind == SettledRange::NotSatisfiable) {
        reply.status = 416;
        reply.headers["Content-Range"] = "bytes */" + std::to_string(size);
        return false;
    }
    if (settled.kind == SettledRange::Part) {
        reply.status = 206;
        reply.headers["Content-Range"] = "bytes " + std::to_string(settled.from) + "-" +
                                         std::to_string(settled.to) + "/" + std::to_string(size);
    }
    reply.offset = settled.kind == SettledRange::Part ? settled.from : 0;
    reply.length = settled.kind == SettledRange::Part ? settled.to - settled.from + 1 : size;
    return true;
}

// A file streamed from disk by the server (sendfile), never held in memory.
void ServeFile(Reply& reply, const std::vector<ByteRange>& ranges, const QString& path,
               const char* contentType) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) ::close(fd);
        reply.Text(404, "not found\n", "text/plain");
        return;
    }
    reply.headers["Accept-Ranges"] = "bytes";
    reply.headers["Content-Type"] = contentType;
    if (ApplyRanges(reply, ranges, status.st_size) && reply.length > 0) {
        reply.fd = fd;
    } else {
        ::close(fd);
        reply.length = 0;
    }
}

// A JSON answer; a Range header cuts it as it would a file.
void ServeJson(Reply& reply, const std::vector<ByteRange>& ranges, const QByteArray& json) {
    reply.headers["Content-Type"] = kJsonType;
    const auto size = static_cast<int64_t>(json.size());
    if (ApplyRanges(reply, ranges, size)) {
        reply.body = json.mid(reply.offset, reply.length).toStdString();
    }
    reply.offset = 0;
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "";
    if (!info || !info->client_addr) return text;
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// "HOST:PORT" of a bound socket ("[v6]:PORT"), and its port; port -1 when it is none.
std::pair<std::string, int> SocketAddress(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {"", -1};
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        const int port = ntohs(v4->sin_port);
        return {std::string(text) + ":" + std::to_string(port), port};
    }
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        const int port = ntohs(v6->sin6_port);
        return {"[" + std::string(text) + "]:" + std::to_string(port), port};
    }
    return {"", -1};
}

// What the server keeps per connection and per request.
struct ConnectionState {
    unsigned requests = 0;
};
struct Exchange {
    std::string target;  // the request target as it came, query included
    bool headerSeen = false;
    bool answered = false;
};

}  // namespace

struct Station::Impl {
    std::shared_ptr<const Library> library;
    std::string boundHost;
    int listenFd = -1;
    bool ipv6 = false;
    std::function<void(const std::string&)> log;

    std::mutex mutex;
    std::condition_variable stopped;
    bool stopRequested = false;
    bool running = false;

    ~Impl() {
        if (listenFd >= 0) ::close(listenFd);
    }

    // "http://" + the Host the request came in on, so links lead back to this station.
    QByteArray Origin(MHD_Connection* connection) const {
        const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
        std::string host = value ? value : "";
        if (!IsPlainHost(host)) host = boundHost;
        return QByteArray("http://") + QByteArray::fromStdString(host);
    }

    QByteArray Playlist(const Target& target) const {
        const Channel* channel = nullptr;
        if (target.Param("tn") == "playlist") {
            channel = FindChannel(QString::fromStdString(target.Param("id")));
        }
        std::vector<int> ids;
        if (channel) {
            for (const Song* song : library->SongsOf(QString::fromLatin1(channel->id))) {
                ids.push_back(song->id);
            }
            // A radio: every request gets its own order.
            std::random_device seed;
            std::mt19937 generator(seed());
            std::shuffle(ids.begin(), ids.end(), generator);
        }
        return PlaylistAnswer(channel ? channel->id : "", channel ? channel->caption : "", ids);
    }

    // The song of a file path's id, or nullptr (answered with 404).
    const Song* SongOf(const std::string& digits, Reply& reply) const {
        const Song* song = digits.size() <= 9 ? library->Find(std::stoi(digits)) : nullptr;
        if (!song) reply.Text(404, "not found\n", "text/plain");
        return song;
    }

    // Every route; a path none of them knows is a bare 404.
    void Route(MHD_Connection* connection, const Target& target,
               const std::vector<ByteRange>& ranges, Reply& reply) const {
        const std::string& path = target.path;
        if (path == "/dev/api/" || path == "/dev/api") {
            ServeJson(reply, ranges, Playlist(target));
        } else if (path == "/data/music/songlink") {
            const auto songs = SongsOfQuery(*library, target.Param("songIds"));
            ServeJson(reply, ranges, SongLinkAnswer(songs, Origin(connection)));
        } else if (path == "/data/music/songinfo") {
            const auto songs = SongsOfQuery(*library, target.Param("songIds"));
            ServeJson(reply, ranges, SongInfoAnswer(songs, Origin(connection)));
        } else if (const auto id = FileId(path, "/mp3/", ".mp3")) {
            if (const Song* song = SongOf(*id, reply))
                ServeFile(reply, ranges, song->mp3Path, "audio/mpeg");
        } else if (const auto id = FileId(path, "/lrc/", ".lrc")) {
            const Song* song = SongOf(*id, reply);
            if (song && song->lrcPath.isEmpty()) {
                reply.Text(404, "no lyrics\n", "text/plain");
            } else if (song) {
                ServeFile(reply, ranges, song->lrcPath, "text/plain; charset=utf-8");
            }
        } else if (const auto jpeg = FileId(path, "/cover/", ".jpg"),
                   png = FileId(path, "/cover/", ".png");
                   jpeg || png) {
            const Song* song = SongOf(jpeg ? *jpeg : *png, reply);
            if (song && song->coverSuffix != (jpeg ? u"jpg" : u"png")) {
                reply.Text(404, "no such cover\n", "text/plain");
            } else if (song) {
                ServeFile(reply, ranges, song->coverPath,
                          song->coverSuffix == u"png" ? "image/png" : "image/jpeg");
            }
        } else {
            reply.status = 404;
        }
    }

    MHD_Result Answer(MHD_Connection* connection, const char* method, const char* version,
                      Exchange& exchange) {
        exchange.answered = true;
        const std::string verb = method;
        Reply reply;
        const char* rangeHeader = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Range");
        const auto ranges =
            rangeHeader ? ParseRanges(rangeHeader) : std::make_optional(std::vector<ByteRange>());
        bool close = false;
        if (HeaderTooLarge(connection)) {
            reply.status = 431;
            close = true;
        } else if (exchange.target.size() > kMaxTargetBytes) {
            reply.status = 414;
        } else if (!ranges) {
            reply.status = 416;
        } else if (verb == "GET" || verb == "HEAD") {
            Route(connection, ParseTarget(exchange.target), *ranges, reply);
        } else {
            reply.status = 404;
        }

        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* state = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
        const unsigned requests = state ? ++state->requests : kRequestsPerConnection;
        const char* asked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Connection");
        // An HTTP/1.0 client keeps the connection only when it asks to.
        const bool oldClient = version == std::string_view(MHD_HTTP_VERSION_1_0) &&
                               !(asked && strcasecmp(asked, "keep-alive") == 0);
        if (close || oldClient || requests >= kRequestsPerConnection ||
            (asked && std::string(asked) == "close")) {
            reply.headers["Connection"] = "close";
        } else {
            reply.headers["Keep-Alive"] = kKeepAlive;
        }
        if (verb == "HEAD") reply.headers["Accept-Ranges"] = "bytes";

        MHD_Response* response = nullptr;
        if (reply.fd >= 0) {
            response = MHD_create_response_from_fd_at_offset64(
                static_cast<uint64_t>(reply.length), reply.fd, static_cast<uint64_t>(reply.offset));
            if (response) reply.fd = -1;  // the response closes it
        } else {
            response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                       MHD_RESPMEM_MUST_COPY);
        }
        if (!response) return MHD_NO;
        for (const auto& [name, value] : reply.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        if (log) {
            log(Printable(PeerAddress(connection)) + " \"" + Printable(verb) + " " +
                Printable(exchange.target) + "\" " + std::to_string(reply.status));
        }
        return queued;
    }

    static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* /*url*/,
                                const char* method, const char* version, const char* /*upload*/,
                                size_t* uploadSize, void** context) {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) return MHD_NO;
        // The answer waits for the end of the request, so the connection can be kept alive;
        // a request body is read and dropped.
        if (!exchange->headerSeen || *uploadSize > 0) {
            exchange->headerSeen = true;
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->answered) return MHD_YES;
        return static_cast<Impl*>(self)->Answer(connection, method, version, *exchange);
    }

    static void* OnTarget(void* /*self*/, const char* target, MHD_Connection* /*connection*/) {
        return new Exchange{target ? target : ""};
    }

    static void OnCompleted(void* /*self*/, MHD_Connection* /*connection*/, void** context,
                            MHD_RequestTerminationCode /*code*/) {
        delete static_cast<Exchange*>(*context);
        *context = nullptr;
    }

    static void OnConnection(void* /*self*/, MHD_Connection* /*connection*/, void** context,
                             MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            *context = new ConnectionState;
        } else {
            delete static_cast<ConnectionState*>(*context);
            *context = nullptr;
        }
    }

    int TakeSocket(int fd) {
        const auto [host, port] = SocketAddress(fd);
        if (port < 0) {
            ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (listenFd >= 0) ::close(listenFd);
        listenFd = fd;
        boundHost = host;
        ipv6 = host.starts_with('[');
        return port;
    }
};

Station::Station(std::shared_ptr<const Library> library) : impl_(std::make_unique<Impl>()) {
    impl_->library = std::move(library);
}

Station::~Station() {
    Stop();
}

void Station::SetRequestLog(std::function<void(const std::string&)> log) {
    impl_->log = std::move(log);
}

int Station::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR lets a restarted station take its port back at once; SO_REUSEPORT is
        // left off, as with it a second station would bind the same port without an error.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    return impl_->TakeSocket(fd);
}

int Station::Adopt(int fd) {
    int listening = 0;
    int type = 0;
    socklen_t size = sizeof listening;
    socklen_t typeSize = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM) {
        return -1;
    }
    return impl_->TakeSocket(fd);
}

std::string Station::Address() const {
    return impl_->boundHost;
}

bool Station::Serve() {
    Impl& impl = *impl_;
    std::unique_lock lock(impl.mutex);
    if (impl.listenFd < 0) return false;
    unsigned flags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    if (impl.ipv6) flags |= MHD_USE_IPv6;
    MHD_Daemon* daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Impl::OnRequest, &impl, MHD_OPTION_LISTEN_SOCKET,
        impl.listenFd, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerPeer, MHD_OPTION_CONNECTION_TIMEOUT,
        kIdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::OnTarget, &impl, MHD_OPTION_NOTIFY_COMPLETED,
        &Impl::OnCompleted, &impl, MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, &impl,
        MHD_OPTION_END);
    if (!daemon) return false;
    impl.listenFd = -1;  // the daemon closes it when it stops
    impl.running = true;
    impl.stopped.wait(lock, [&impl] { return impl.stopRequested; });
    impl.stopRequested = false;
    impl.running = false;
    lock.unlock();
    MHD_stop_daemon(daemon);
    return true;
}

void Station::Stop() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->running) return;
    impl_->stopRequested = true;
    impl_->stopped.notify_all();
}

bool Station::IsRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

}  // namespace lumora::station
