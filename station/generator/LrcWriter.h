#pragma once
// Lyric files as the client reads them: UTF-8 text, one line per sung phrase, each led by a
// [mm:ss.xx] time tag, after [ti:], [ar:], [al:] and [by:] header tags.

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumora::station {

struct LyricLine {
    double time = 0;  // seconds from the beginning of the song
    QString text;
};

// "[01:15.00]" for 75 s: two-digit minutes, seconds and hundredths, truncated.
QString TimeTag(double seconds);

// The LRC file; `crlf` ends lines with CR LF instead of LF.
QByteArray WriteLrc(const QString& title, const QString& artist, const QString& album,
                    const std::vector<LyricLine>& lines, bool crlf);

// Words only, without any tag: a lyric file the client cannot scroll.
QByteArray WritePlainLyrics(const std::vector<LyricLine>& lines);

}  // namespace lumora::station
