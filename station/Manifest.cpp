/*
 * Converts between manifest lines and ManifestRow values. ParseManifestLine decodes the bytes as
 * UTF-8, splits them into exactly ten tab-separated fields and trims each one. It then checks id,
 * title, artist, mp3, duration and bitrate in that order, stopping at the first failure with one
 * message in `problem`. FormatManifestLine writes a row back as one line, flattening tabs and line
 * breaks inside text fields so that the field count survives.
 */
#include "station/Manifest.h"

#include <QStringDecoder>

namespace lumora::station {

namespace {

// Every line must split into exactly this many fields, so an empty lrc or cover still needs its
// tab.
constexpr int kFieldCount = 10;
// The largest nine-digit number, matching the nine-digit limit the station applies to ids read
// from request paths.
constexpr int kMaxId = 999999999;

enum Field { kId, kTitle, kArtist, kAlbum, kChannels, kMp3, kLrc, kCover, kDuration, kBitrate };

// A whole positive decimal number up to `max`, digits only.
std::optional<int> ParseCount(const QString& text, int max) {
    // Rejecting text longer than ten characters keeps toLongLong in range. Leading zeros count
    // toward that limit: "0000000007" passes as 7, while "00000000007" fails.
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9') return std::nullopt;
    }
    // The digits-only check above means the conversion cannot fail here. Zero is rejected by the
    // range check, so "0" or "000" gives nullopt.
    const qint64 value = text.toLongLong();
    if (value < 1 || value > max) return std::nullopt;
    return static_cast<int>(value);
}

// Tabs and line breaks would split the field or the line: written as spaces.
QString FieldText(QString text) {
    for (QChar& ch : text) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r') ch = u' ';
    }
    return text;
}

}  // namespace

std::optional<ManifestRow> ParseManifestLine(const QByteArray& line, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<ManifestRow> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    // Stateless: each line is decoded on its own, so a broken sequence at the end of one line is
    // reported here rather than carried into the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError()) return fail(QStringLiteral("not valid UTF-8"));

    // Split keeps empty fields, so "1\tT\tA\t\tpop\ta.mp3\t\t\t200\t128", with no album, lrc or
    // cover, still counts ten.
    const QStringList fields = text.split(u'\t');
    if (fields.size() != kFieldCount) {
        return fail(QStringLiteral("expected %1 tab-separated fields, found %2")
                        .arg(kFieldCount)
                        .arg(fields.size()));
    }
    auto field = [&fields](Field which) { return fields[which].trimmed(); };

    ManifestRow row;
    const std::optional<int> id = ParseCount(field(kId), kMaxId);
    if (!id)
        return fail(QStringLiteral("song id \"%1\" is not a number from 1 to %2")
                        .arg(field(kId))
                        .arg(kMaxId));
    row.id = *id;
    row.title = field(kTitle);
    row.artist = field(kArtist);
    row.album = field(kAlbum);
    if (row.title.isEmpty()) return fail(QStringLiteral("the title is empty"));
    if (row.artist.isEmpty()) return fail(QStringLiteral("the artist is empty"));
    // Empty and blank entries are dropped: " pop, ,jazz" gives ["pop", "jazz"]. An empty list is
    // accepted.
    for (const QString& channel : field(kChannels).split(u',', Qt::SkipEmptyParts)) {
        if (!channel.trimmed().isEmpty()) row.channels << channel.trimmed();
    }
    row.mp3 = field(kMp3);
    row.lrc = field(kLrc);
    row.cover = field(kCover);
    if (row.mp3.isEmpty()) return fail(QStringLiteral("no mp3 file is named"));
    // Whole hours at most: the client shows minutes and seconds only.
    const std::optional<int> duration = ParseCount(field(kDuration), 24 * 3600);
    if (!duration)
        return fail(QStringLiteral("duration \"%1\" is not a whole number of seconds")
                        .arg(field(kDuration)));
    row.duration = *duration;
    const std::optional<int> bitrate = ParseCount(field(kBitrate), 9999);
    if (!bitrate)
        return fail(QStringLiteral("bitrate \"%1\" is not a number of kbps").arg(field(kBitrate)));
    row.bitrate = *bitrate;
    return row;
}

// Numbers are written plainly and text fields flattened, so parsing finds ten fields again. Its
// trimming drops any leading or trailing spaces of the text fields.
QByteArray FormatManifestLine(const ManifestRow& row) {
    const QStringList fields{QString::number(row.id),
                             FieldText(row.title),
                             FieldText(row.artist),
                             FieldText(row.album),
                             FieldText(row.channels.join(u',')),
                             FieldText(row.mp3),
                             FieldText(row.lrc),
                             FieldText(row.cover),
                             QString::number(row.duration),
                             QString::number(row.bitrate)};
    return fields.join(u'\t').toUtf8() + '\n';
}

QByteArray ManifestHeader() {
    return "# id\ttitle\tartist\talbum\tchannels\tmp3\tlrc\tcover\tduration\tbitrate\n";
}

}  // namespace lumora::station
