#include "player/PlayerUrl.h"

#include <QFileInfo>
#include <QString>

namespace lumora {

namespace {

bool IsSchemeStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme before the first ':', or 0 when the text does not start with one.
qsizetype SchemeLength(const QByteArray& url) {
    if (url.isEmpty() || !IsSchemeStart(url[0])) return 0;
    qsizetype n = 1;
    while (n < url.size() && IsSchemeChar(url[n]))
        ++n;
    return n < url.size() && url[n] == ':' ? n : 0;
}

bool IsC0OrSpace(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Leading and trailing controls and spaces dropped, tabs and line breaks removed, as a browser
// reads an address typed or pasted; other controls make the address unusable.
std::optional<QByteArray> Cleaned(const QByteArray& url) {
    qsizetype begin = 0;
    qsizetype end = url.size();
    while (begin < end && IsC0OrSpace(url[begin]))
        ++begin;
    while (end > begin && IsC0OrSpace(url[end - 1]))
        --end;
    QByteArray out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char c = url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        out += c;
    }
    return out;
}

std::optional<QByteArray> WebAddress(const QByteArray& scheme, QByteArray rest) {
    // "\/" is an escaped slash and stands for one slash (the same link the song download
    // fetches with its backslashes dropped); any other backslash reads as a slash.
    rest.replace("\\/", "/");
    rest.replace('\\', '/');
    // Any number of slashes may stand between the scheme and the host.
    qsizetype host = 0;
    while (host < rest.size() && rest[host] == '/')
        ++host;
    rest.remove(0, host);
    if (rest.isEmpty()) return std::nullopt;
    return scheme + "://" + rest;
}

}  // namespace

std::optional<QByteArray> PlayableAddress(const QByteArray& url) {
    const std::optional<QByteArray> cleaned = Cleaned(url);
    if (!cleaned || cleaned->isEmpty()) return std::nullopt;
    const QByteArray& text = *cleaned;
    const qsizetype schemeLength = SchemeLength(text);
    if (schemeLength == 0) {
        // A local path; made absolute so that it can never read as "protocol://".
        const QString path = QFileInfo(QString::fromUtf8(text)).absoluteFilePath();
        return path.isEmpty() ? std::nullopt : std::optional<QByteArray>(path.toUtf8());
    }
    const QByteArray scheme = text.left(schemeLength).toLower();
    const QByteArray rest = text.mid(schemeLength + 1);
    if (scheme == "http" || scheme == "https") return WebAddress(scheme, rest);
    if (scheme == "file" && rest.startsWith("///")) return "file://" + rest.mid(2);
    return std::nullopt;
}

bool IsStreamLink(const QByteArray& url) {
    const std::optional<QByteArray> address = PlayableAddress(url);
    return address && (address->startsWith("http://") || address->startsWith("https://"));
}

}  // namespace lumora
