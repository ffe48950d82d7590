#include "station/Station.h"

#include <httplib.h>

#include <sys/socket.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <random>

#include "station/Answers.h"
#include "station/Catalogue.h"

namespace lumora::station {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// A songIds list longer than this is cut: the client asks for one song at a time.
constexpr int kMaxIdsPerRequest = 50;
constexpr qint64 kChunkBytes = 64 * 1024;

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

// A 404 whatever the request's Range header says (cpp-httplib would otherwise cut the text by it
// and could turn the 404 into a 416).
void NotFound(const httplib::Request& req, httplib::Response& res, const char* text) {
    const_cast<httplib::Request&>(req).ranges.clear();
    res.status = 404;
    res.set_content(text, "text/plain");
}

// What a file request's Range header comes to once checked against the file's size.
enum class RangeAnswer { Whole, Part, NotSatisfiable };

// cpp-httplib 0.11 cuts a response by the request's ranges exactly as they were written: an end
// past the file is announced in Content-Length but never sent, a start at or past the end gives
// a 206 with a reversed Content-Range, and several ranges are sent with a total size of 0. So
// the ranges are settled here first: one range is clamped to the file, a range that misses the
// file is refused with 416, and several ranges (or a malformed one) get the whole file, which a
// server may always answer instead.
RangeAnswer SettleRanges(httplib::Ranges& ranges, qint64 size) {
    if (ranges.empty()) return RangeAnswer::Whole;
    if (ranges.size() > 1) {
        ranges.clear();
        return RangeAnswer::Whole;
    }
    const qint64 first = ranges.front().first;
    const qint64 last = ranges.front().second;
    ranges.clear();
    qint64 from = 0;
    qint64 to = size - 1;
    if (first < 0) {
        // "bytes=-N": the last N bytes.
        if (last <= 0 || size == 0) return RangeAnswer::NotSatisfiable;
        from = std::max<qint64>(0, size - last);
    } else {
        if (last >= 0 && last < first) return RangeAnswer::Whole;
        if (first >= size) return RangeAnswer::NotSatisfiable;
        from = first;
        if (last >= 0) to = std::min(last, size - 1);
    }
    ranges.emplace_back(from, to);
    return RangeAnswer::Part;
}

// Streams `path` in chunks, so a large MP3 never sits in memory; cpp-httplib cuts the settled
// range out of it.
void ServeFile(const httplib::Request& req, httplib::Response& res, const QString& path,
               const char* contentType) {
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        NotFound(req, res, "not found\n");
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    const qint64 size = file->size();
    // The handler is given the request as const, but cpp-httplib reads its ranges only after
    // the handler returns, from its own (non-const) request object.
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    if (SettleRanges(ranges, size) == RangeAnswer::NotSatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content(std::string(), contentType);
        return;
    }
    if (size == 0) {
        res.set_content(std::string(), contentType);
        return;
    }
    res.set_content_provider(
        static_cast<size_t>(size), contentType,
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            if (!file->seek(static_cast<qint64>(offset))) return false;
            const QByteArray chunk =
                file->read(std::min<qint64>(static_cast<qint64>(length), kChunkBytes));
            if (chunk.isEmpty()) return false;
            return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
        });
}

}  // namespace

struct Station::Impl {
    std::shared_ptr<const Library> library;
    httplib::Server server;
    std::string boundHost;
    std::function<void(const std::string&)> log;

    // "http://" + the Host the request came in on, so links lead back to this station.
    QByteArray Origin(const httplib::Request& req) const {
        std::string host = req.get_header_value("Host");
        if (!IsPlainHost(host)) host = boundHost;
        return QByteArray("http://") + QByteArray::fromStdString(host);
    }

    void Playlist(const httplib::Request& req, httplib::Response& res) const {
        const Channel* channel = nullptr;
        if (req.get_param_value("tn") == "playlist") {
            channel = FindChannel(QString::fromStdString(req.get_param_value("id")));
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
        res.set_content(
            PlaylistAnswer(channel ? channel->id : "", channel ? channel->caption : "", ids)
                .toStdString(),
            kJsonType);
    }

    void SongLink(const httplib::Request& req, httplib::Response& res) const {
        const auto songs = SongsOfQuery(*library, req.get_param_value("songIds"));
        res.set_content(SongLinkAnswer(songs, Origin(req)).toStdString(), kJsonType);
    }

    void SongInfo(const httplib::Request& req, httplib::Response& res) const {
        const auto songs = SongsOfQuery(*library, req.get_param_value("songIds"));
        res.set_content(SongInfoAnswer(songs, Origin(req)).toStdString(), kJsonType);
    }

    // The song named by the first capture of a file route, or nullptr (answered with 404).
    const Song* SongOfPath(const httplib::Request& req, httplib::Response& res) const {
        const std::string digits = req.matches[1];
        const Song* song = digits.size() <= 9 ? library->Find(std::stoi(digits)) : nullptr;
        if (!song) NotFound(req, res, "not found\n");
        return song;
    }

    void Route() {
        auto playlist = [this](const httplib::Request& q, httplib::Response& r) { Playlist(q, r); };
        server.Get("/dev/api/", playlist);
        server.Get("/dev/api", playlist);
        server.Get("/data/music/songlink",
                   [this](const httplib::Request& q, httplib::Response& r) { SongLink(q, r); });
        server.Get("/data/music/songinfo",
                   [this](const httplib::Request& q, httplib::Response& r) { SongInfo(q, r); });
        server.Get(R"(/mp3/(\d+)\.mp3)", [this](const httplib::Request& q, httplib::Response& r) {
            if (const Song* song = SongOfPath(q, r)) ServeFile(q, r, song->mp3Path, "audio/mpeg");
        });
        server.Get(R"(/lrc/(\d+)\.lrc)", [this](const httplib::Request& q, httplib::Response& r) {
            const Song* song = SongOfPath(q, r);
            if (song && song->lrcPath.isEmpty()) {
                NotFound(q, r, "no lyrics\n");
            } else if (song) {
                ServeFile(q, r, song->lrcPath, "text/plain; charset=utf-8");
            }
        });
        server.Get(R"(/cover/(\d+)\.(jpg|png))",
                   [this](const httplib::Request& q, httplib::Response& r) {
                       const Song* song = SongOfPath(q, r);
                       if (song && song->coverSuffix.toStdString() != q.matches[2]) {
                           NotFound(q, r, "no such cover\n");
                       } else if (song) {
                           ServeFile(q, r, song->coverPath,
                                     song->coverSuffix == u"png" ? "image/png" : "image/jpeg");
                       }
                   });
        server.set_logger([this](const httplib::Request& q, const httplib::Response& r) {
            if (!log) return;
            log(Printable(q.remote_addr) + " \"" + Printable(q.method) + " " + Printable(q.target) +
                "\" " + std::to_string(r.status));
        });
    }
};

Station::Station(std::shared_ptr<const Library> library) : impl_(std::make_unique<Impl>()) {
    impl_->library = std::move(library);
    // cpp-httplib also sets SO_REUSEPORT, with which a second station binds the same port
    // without an error and the kernel splits the connections between the two. SO_REUSEADDR
    // alone still lets a restarted station take its port back at once.
    impl_->server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // cpp-httplib writes an answer's headers and its body apart; with Nagle's algorithm the body
    // then waits for the client's delayed acknowledgement (40 ms on Linux) on every request but
    // the first of a kept-alive connection, which a web server's small answers never do.
    impl_->server.set_tcp_nodelay(true);
    impl_->Route();
}

Station::~Station() {
    Stop();
}

void Station::SetRequestLog(std::function<void(const std::string&)> log) {
    impl_->log = std::move(log);
}

int Station::Bind(const std::string& host, int port) {
    int bound = -1;
    if (port == 0) {
        bound = impl_->server.bind_to_any_port(host);
    } else if (impl_->server.bind_to_port(host, port)) {
        bound = port;
    }
    if (bound <= 0) return -1;
    const bool ipv6 = host.find(':') != std::string::npos;
    impl_->boundHost = (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(bound);
    return bound;
}

bool Station::Serve() {
    return impl_->server.listen_after_bind();
}

void Station::Stop() {
    impl_->server.stop();
}

bool Station::IsRunning() const {
    return impl_->server.is_running();
}

}  // namespace lumora::station
