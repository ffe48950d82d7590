#pragma once
// The library manifest, library.tsv: one song per line, ten tab-separated UTF-8 fields
//   id  title  artist  album  channels  mp3  lrc  cover  duration  bitrate
// Blank lines and lines starting with '#' are ignored. Paths are relative to the manifest's
// folder (or absolute); lrc and cover may be empty; channels is a comma-separated list of channel
// ids, or "*" for every channel; duration is whole seconds, bitrate kbps.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumora::station {

inline constexpr const char* kManifestName = "library.tsv";

// One manifest line, fields as written (paths not yet resolved).
struct ManifestRow {
    int id = 0;
    QString title;
    QString artist;
    QString album;
    QStringList channels;  // as written; "*" stands for every channel
    QString mp3;
    QString lrc;
    QString cover;
    int duration = 0;  // seconds
    int bitrate = 0;   // kbps
};

// Parses one line (without its line break). Returns the row, or nothing with the reason in
// `problem` when the line cannot describe a song.
std::optional<ManifestRow> ParseManifestLine(const QByteArray& line, QString* problem);

// The line for `row`, ending in "\n"; ParseManifestLine reads it back unchanged.
QByteArray FormatManifestLine(const ManifestRow& row);

// The comment line naming the columns, ending in "\n".
QByteArray ManifestHeader();

}  // namespace lumora::station
