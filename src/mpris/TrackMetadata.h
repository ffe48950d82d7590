#pragma once
// The song as desktop media controls read it: the metadata map with the keys they know
// ("xesam:title", "mpris:length", ...), built from the song record. Pure; program text becomes
// UTF-16 here, at the bus boundary.

#include <QString>
#include <QVariantMap>

#include "text/Text.h"

namespace lumora {

struct CurrentSong;

// `seconds` in whole microseconds, rounded to the nearest; negative or not-a-number is 0.
qint64 Microseconds(double seconds);

// The words of a lyric file (LRC) as plain lines: the time tags at a line's start ("[01:15.30]",
// one or several) removed, tag lines such as "[ti:...]" and "[by:...]" left out, lines without
// tags kept as they are; "\n" between lines, blank lines at both ends dropped. Empty when the
// song has no lyrics (no text, or the service's "nothing matched" answer).
QString PlainLyrics(const Text& lyrics);

// "/org/lumora/track/" + number: the track's object path.
QString TrackPath(int number);

// The metadata of the song played as track `trackNumber`; an empty map while no song has been
// started (trackNumber 0). Empty texts are left out, so are the length while `lengthSeconds` is
// not known (0) and the cover while `coverPath` is empty. Values: "mpris:trackid" an object path,
// "xesam:artist" a list, "mpris:length" microseconds (qlonglong), "mpris:artUrl" a file:// URL,
// "xesam:asText" the plain lyrics.
QVariantMap TrackMetadata(const CurrentSong& song, int trackNumber, double lengthSeconds,
                          const QString& coverPath);

}  // namespace lumora
