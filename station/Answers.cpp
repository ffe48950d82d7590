/*
 * Builds the three answer bodies by plain concatenation in a fixed key order, passing every text
 * value through JsonString so the output stays ASCII. Links join `origin` with a song's path. An
 * absent lyric or cover gives an empty JSON string rather than a missing key, so every marker the
 * client cuts at is still there. The stream token is one digest over the whole song list of the
 * request.
 */
#include "station/Answers.h"

#include <QCryptographicHash>

#include "station/JsonText.h"

namespace lumora::station {

namespace {

// Written unquoted, so it appears as a bare number in both error-code fields and in every
// linkCode.
constexpr const char* kOk = "22000";

QByteArray Number(qint64 value) {
    return QByteArray::number(value);
}

QByteArray Link(const QByteArray& origin, const QByteArray& path) {
    // An empty path gives "" instead of a link, so the key stays and the next key still follows it
    // directly.
    if (path.isEmpty()) return JsonString({});
    return JsonString(QString::fromLatin1(origin + path));
}

// The service's cover links carry the wanted size after "@s"; the station serves one picture
// whatever the suffix asks for.
QByteArray CoverLink(const Song& song, const QByteArray& origin, int size) {
    if (song.coverPath.isEmpty()) return JsonString({});
    // For size 90 this is "@s_1,w_90,h_90", appended after a path such as "/cover/101.jpg".
    const QByteArray suffix = "@s_1,w_" + Number(size) + ",h_" + Number(size);
    return JsonString(QString::fromLatin1(origin + CoverPath(song) + suffix));
}

// A stable token per song standing for the service's stream access code.
QByteArray Xcode(const std::vector<const Song*>& songs) {
    // One digest for the whole list: a fixed prefix, then each id's decimal text with no
    // separator. The same ids in the same order always give the same 32 hex digits.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData("lumora-station");
    for (const Song* song : songs)
        hash.addData(Number(song->id));
    return hash.result().toHex();
}

}  // namespace

QByteArray Mp3Path(const Song& song) {
    return "/mp3/" + Number(song.id) + ".mp3";
}

QByteArray LyricPath(const Song& song) {
    if (song.lrcPath.isEmpty()) return {};
    return "/lrc/" + Number(song.id) + ".lrc";
}

QByteArray CoverPath(const Song& song) {
    if (song.coverPath.isEmpty()) return {};
    // The suffix is the lower-case "jpg" or "png" chosen when the library was loaded.
    return "/cover/" + Number(song.id) + "." + song.coverSuffix.toLatin1();
}

QByteArray PlaylistAnswer(const QByteArray& channelId, const QByteArray& caption,
                          const std::vector<int>& ids) {
    QByteArray out = "{\"error_code\":";
    out += kOk;
    out += ",\"result\":{\"channel\":" + JsonString(QString::fromUtf8(channelId));
    out += ",\"channel_name\":" + JsonString(QString::fromUtf8(caption));
    out += ",\"count\":" + Number(static_cast<qint64>(ids.size()));
    out += ",\"songlist\":[";
    // A comma goes before every entry but the first; with no ids the list is "songlist":[] and the
    // count is 0.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ',';
        // The id is a bare number followed directly by ,"type": the client cuts it there.
        out += "{\"id\":" + Number(ids[i]) + ",\"type\":0,\"method\":0,\"flow\":0}";
    }
    out += "]}}";
    return out;
}

QByteArray SongLinkAnswer(const std::vector<const Song*>& songs, const QByteArray& origin) {
    QByteArray out = "{\"errorCode\":";
    out += kOk;
    out += ",\"data\":{\"xcode\":" + JsonString(QString::fromLatin1(Xcode(songs)));
    out += ",\"songList\":[";
    bool first = true;
    for (const Song* song : songs) {
        if (!first) out += ',';
        first = false;
        // Built once and written twice, as songLink and as showLink.
        const QByteArray stream = Link(origin, Mp3Path(*song));
        // Each value the client cuts out is followed directly by the key that ends its cut.
        out += "{\"queryId\":" + JsonString(QString::number(song->id));
        out += ",\"songId\":" + Number(song->id);
        out += ",\"songName\":" + JsonString(song->title);
        out += ",\"artistId\":" + JsonString(QString::number(song->artistId));
        out += ",\"artistName\":" + JsonString(song->artist);
        out += ",\"albumId\":" + Number(song->albumId);
        out += ",\"albumName\":" + JsonString(song->album);
        out += ",\"lrcLink\":" + Link(origin, LyricPath(*song));
        out += ",\"time\":" + Number(song->duration);
        out += ",\"linkCode\":";
        out += kOk;
        out += ",\"songLink\":" + stream;
        out += ",\"showLink\":" + stream;
        out += ",\"format\":\"mp3\"";
        out += ",\"rate\":" + Number(song->bitrate);
        out += ",\"size\":" + Number(song->mp3Size);
        out += ",\"songPicSmall\":" + CoverLink(*song, origin, 90);
        out += ",\"songPicBig\":" + CoverLink(*song, origin, 150);
        // Constant tail of each entry; resourceType is the string "0", not a number.
        out += ",\"version\":\"\",\"copyType\":0,\"resourceType\":\"0\"}";
    }
    out += "]}}";
    return out;
}

QByteArray SongInfoAnswer(const std::vector<const Song*>& songs, const QByteArray& origin) {
    QByteArray out = "{\"errorCode\":";
    out += kOk;
    out += ",\"data\":{\"songList\":[";
    bool first = true;
    for (const Song* song : songs) {
        if (!first) out += ',';
        first = false;
        // Here songId is a quoted string, unlike the bare songId of SongLinkAnswer.
        out += "{\"songId\":" + JsonString(QString::number(song->id));
        out += ",\"songName\":" + JsonString(song->title);
        out += ",\"artistId\":" + JsonString(QString::number(song->artistId));
        out += ",\"artistName\":" + JsonString(song->artist);
        out += ",\"albumId\":" + Number(song->albumId);
        out += ",\"albumName\":" + JsonString(song->album);
        out += ",\"songPicSmall\":" + CoverLink(*song, origin, 90);
        out += ",\"songPicBig\":" + CoverLink(*song, origin, 150);
        // All three sizes point to the same cover file; only the suffix differs.
        out += ",\"songPicRadio\":" + CoverLink(*song, origin, 300);
        out += ",\"lrcLink\":" + Link(origin, LyricPath(*song));
        out += ",\"time\":" + Number(song->duration);
        out += ",\"bitrate\":" + Number(song->bitrate) + "}";
    }
    out += "]}}";
    return out;
}

}  // namespace lumora::station
