/*
 * Loads the song list from the manifest in a folder: reads it within a size bound, splits it into
 * lines and parses each with ParseManifestLine. It resolves each named file against the folder and
 * appends accepted songs in manifest order. A bad line, a duplicate id or a missing mp3 skips the
 * line with a report, while a missing lyric or cover only drops that part. Artist and album ids
 * are numbered by first appearance. Find and SongsOf scan linearly and return pointers into
 * songs_, which the next Load clears.
 */
#include "station/Library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "station/Catalogue.h"
#include "station/Manifest.h"

namespace lumora::station {

namespace {

// A manifest is a short text: anything larger is not one.
constexpr qint64 kMaxManifestBytes = 16 * 1024 * 1024;

// The absolute path of a readable regular file named by the manifest, or empty.
QString ResolveFile(const QDir& dir, const QString& name) {
    // A relative name is taken against the manifest's folder; directories and unreadable files
    // give an empty result.
    const QFileInfo info(dir, name);
    if (!info.isFile() || !info.isReadable()) return {};
    return info.absoluteFilePath();
}

QString CoverSuffixOf(const QString& path) {
    // Case-insensitive, so "Cover.JPEG" gives "jpg"; any other suffix gives empty and the cover is
    // dropped.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg") return QStringLiteral("jpg");
    if (suffix == u"png") return QStringLiteral("png");
    return {};
}

}  // namespace

bool Library::Load(const QString& dir, QStringList* problems) {
    // `problems` may be null; messages are then simply dropped.
    auto report = [problems](const QString& message) {
        if (problems) problems->append(message);
    };
    // Cleared first, so a failed load leaves an empty library with dir_ already pointing at the
    // new folder.
    songs_.clear();
    const QDir folder(dir);
    dir_ = folder.absolutePath();
    QFile file(folder.filePath(QString::fromLatin1(kManifestName)));
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("cannot read %1").arg(file.fileName()));
        return false;
    }
    // Read with the bound rather than trusting size(): a pipe or a special file reports 0.
    QByteArray content = file.read(kMaxManifestBytes + 1);
    // Reading one byte past the bound tells a manifest of exactly the bound's size from a larger
    // one.
    if (content.size() > kMaxManifestBytes) {
        report(QStringLiteral("%1 is too large to be a manifest").arg(file.fileName()));
        return false;
    }
    // A leading three-byte marker is removed so the first line parses like the others.
    if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);

    QHash<int, int> lineOfId;
    QHash<QString, int> artistIds;
    QHash<QString, int> albumIds;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Line numbers are 1-based and count blank and comment lines too, so reports match the
        // file as shown in an editor.
        const int lineNumber = static_cast<int>(index) + 1;
        QByteArray line = lines[index];
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) continue;
        auto skip = [&](const QString& why) {
            report(QStringLiteral("line %1: %2; line skipped").arg(lineNumber).arg(why));
        };

        QString why;
        const std::optional<ManifestRow> row = ParseManifestLine(line, &why);
        if (!row) {
            skip(why);
            continue;
        }
        // The first line with an id wins; later ones are reported with the line that holds it.
        if (lineOfId.contains(row->id)) {
            skip(QStringLiteral("song id %1 already used on line %2")
                     .arg(row->id)
                     .arg(lineOfId.value(row->id)));
            continue;
        }
        Song song;
        song.id = row->id;
        song.title = row->title;
        song.artist = row->artist;
        song.album = row->album;
        song.duration = row->duration;
        song.bitrate = row->bitrate;
        song.mp3Path = ResolveFile(folder, row->mp3);
        if (song.mp3Path.isEmpty()) {
            skip(QStringLiteral("mp3 file \"%1\" not found").arg(row->mp3));
            continue;
        }
        // The size is taken once, at load time.
        song.mp3Size = QFileInfo(song.mp3Path).size();
        if (!row->lrc.isEmpty()) {
            song.lrcPath = ResolveFile(folder, row->lrc);
            if (song.lrcPath.isEmpty()) {
                report(QStringLiteral("line %1: lyric file \"%2\" not found; song kept without "
                                      "lyrics")
                           .arg(lineNumber)
                           .arg(row->lrc));
            }
        }
        if (!row->cover.isEmpty()) {
            const QString cover = ResolveFile(folder, row->cover);
            // The suffix comes from the name written in the manifest, not from the resolved path.
            const QString suffix = CoverSuffixOf(row->cover);
            if (cover.isEmpty() || suffix.isEmpty()) {
                report(QStringLiteral("line %1: cover \"%2\" not found or not .jpg/.png; song "
                                      "kept without cover")
                           .arg(lineNumber)
                           .arg(row->cover));
            } else {
                song.coverPath = cover;
                song.coverSuffix = suffix;
            }
        }
        for (const QString& channel : row->channels) {
            // "*" replaces any channels listed before it with every catalogue channel and stops
            // there: names after it are neither checked nor reported.
            if (channel == u"*") {
                song.channels.clear();
                for (const Channel& known : Channels()) {
                    song.channels << QString::fromLatin1(known.id);
                }
                break;
            }
            if (!FindChannel(channel)) {
                report(QStringLiteral("line %1: unknown channel \"%2\" ignored")
                           .arg(lineNumber)
                           .arg(channel));
            } else if (!song.channels.contains(channel)) {
                song.channels << channel;
            }
        }
        // 0 marks an unseen name because ids start at 1: artists A, B, A get 1, 2, 1. An empty
        // artist name also gets an id.
        song.artistId = artistIds.value(song.artist, 0);
        if (song.artistId == 0) {
            song.artistId = static_cast<int>(artistIds.size()) + 1;
            artistIds.insert(song.artist, song.artistId);
        }
        song.albumId = albumIds.value(song.album, 0);
        if (song.albumId == 0) {
            song.albumId = static_cast<int>(albumIds.size()) + 1;
            albumIds.insert(song.album, song.albumId);
        }
        // Recorded only once the song is accepted, so a line skipped for a missing mp3 leaves its
        // id free for a later line.
        lineOfId.insert(song.id, lineNumber);
        songs_.push_back(std::move(song));
    }
    // True even when every line was skipped; the reports tell why.
    return true;
}

const Song* Library::Find(int id) const {
    for (const Song& song : songs_) {
        if (song.id == id) return &song;
    }
    return nullptr;
}

// Exact match on the channel id; songs come back in manifest order.
std::vector<const Song*> Library::SongsOf(const QString& channelId) const {
    std::vector<const Song*> result;
    for (const Song& song : songs_) {
        if (song.channels.contains(channelId)) result.push_back(&song);
    }
    return result;
}

}  // namespace lumora::station
