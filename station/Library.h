#pragma once
// A station library: the songs of one folder, loaded from its manifest (see Manifest.h).
// Read-only once loaded, so the server's threads may share it without locks.

#include <QString>
#include <QStringList>
#include <vector>

namespace lumora::station {

struct Song {
    int id = 0;
    QString title;
    QString artist;
    QString album;
    QStringList channels;  // known channel ids only, "*" expanded
    QString mp3Path;       // absolute
    QString lrcPath;       // absolute; empty when the song has no lyrics
    QString coverPath;     // absolute; empty when the song has no cover
    QString coverSuffix;   // "jpg" or "png"; empty without a cover
    int duration = 0;      // seconds
    int bitrate = 0;       // kbps
    qint64 mp3Size = 0;    // bytes, as found when loading
    int artistId = 0;      // numbered by first appearance of the artist in the manifest
    int albumId = 0;       // likewise for the album
};

class Library {
public:
    // Reads `dir`/library.tsv. Lines that describe no usable song are skipped and a missing
    // lyric or cover file is dropped; each such case appends a message ("line N: why") to
    // `problems`. Returns false, with a message, only when the manifest cannot be read.
    bool Load(const QString& dir, QStringList* problems);

    const QString& dir() const { return dir_; }
    const std::vector<Song>& songs() const { return songs_; }
    // The song with this id, or nullptr.
    const Song* Find(int id) const;
    // The songs listed for a channel, in manifest order.
    std::vector<const Song*> SongsOf(const QString& channelId) const;

private:
    QString dir_;
    std::vector<Song> songs_;
};

}  // namespace lumora::station
