/*
 * Turns a song record into the bus metadata map. TrackMetadata adds each key only when its value
 * is present, converting program text to QString. PlainLyrics strips LRC tags with two cached
 * regular expressions, so lyric tools get plain lines.
 */
#include "mpris/TrackMetadata.h"

#include <QDBusObjectPath>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

#include "lyrics/LyricLookup.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"

namespace lumora {

namespace {

// "[mm:ss]", "[mm:ss.xx]" or "[mm:ss:xx]", any number of them, at a line's start.
const QRegularExpression& TimeTags() {
    // Only tags at the very start of a line are removed: "[00:12.50][01:15.30]Hello" becomes
    // "Hello", while a bracket later in the line stays.
    static const QRegularExpression tags(QStringLiteral("^(?:\\s*\\[\\d+:\\d+(?:[.:]\\d+)?\\])+"));
    return tags;
}

// A whole line that is an identification tag: "[ti:title]", "[ar:artist]", "[offset:+100]".
const QRegularExpression& IdTagLine() {
    static const QRegularExpression tag(QStringLiteral("^\\s*\\[[A-Za-z#]+:[^\\]]*\\]\\s*$"));
    return tag;
}

void InsertText(QVariantMap& map, const QString& key, const Text& text) {
    if (!text.isEmpty()) map.insert(key, TextToString(text));
}

}  // namespace

qint64 Microseconds(double seconds) {
    // The negated comparison also catches NaN, since NaN > 0 is false; 1.5 seconds gives 1500000.
    if (!(seconds > 0)) return 0;
    return std::llround(seconds * 1e6);
}

QString PlainLyrics(const Text& lyrics) {
    if (lyrics.isEmpty() || lyrics == UnmatchedLyricsText()) return {};
    QStringList lines;
    for (QString line : TextToString(lyrics).split(u'\n')) {
        // Chopping a trailing carriage return lets lines from CRLF files match the end-anchored
        // tag-line pattern.
        if (line.endsWith(u'\r')) line.chop(1);
        const QRegularExpressionMatch tags = TimeTags().match(line);
        if (tags.hasMatch()) {
            line.remove(0, tags.capturedLength());
        } else if (IdTagLine().match(line).hasMatch()) {
            continue;
        }
        lines << line;
    }
    // Blank lines inside the lyrics stay; only leading and trailing ones are dropped, including
    // lines that held nothing but time tags.
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString TrackPath(int number) {
    return QStringLiteral("/org/lumora/track/%1").arg(number);
}

QVariantMap TrackMetadata(const CurrentSong& song, int trackNumber, double lengthSeconds,
                          const QString& coverPath) {
    QVariantMap map;
    // Track numbers start at 1; 0 or less means nothing has played, which gives an empty map.
    if (trackNumber <= 0) return map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(TrackPath(trackNumber))));
    InsertText(map, QStringLiteral("xesam:title"), song.title);
    // One name, as the service sends it: a name may hold commas or slashes of its own.
    if (!song.artist.isEmpty()) {
        map.insert(QStringLiteral("xesam:artist"), QStringList{TextToString(song.artist)});
    }
    InsertText(map, QStringLiteral("xesam:album"), song.album);
    if (const qint64 length = Microseconds(lengthSeconds); length > 0) {
        map.insert(QStringLiteral("mpris:length"), qlonglong(length));
    }
    if (!coverPath.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(coverPath).toString());
    }
    if (const QString words = PlainLyrics(song.lyricText); !words.isEmpty()) {
        map.insert(QStringLiteral("xesam:asText"), words);
    }
    return map;
}

}  // namespace lumora
