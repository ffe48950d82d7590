/*
 * Turns lyric lines into UTF-8 bytes in two forms: WriteLrc gives four header tags and then each
 * line behind its TimeTag, in the order given; WritePlainLyrics gives the bare text, always
 * LF-ended.
 */
#include "station/generator/LrcWriter.h"

#include <cmath>

namespace lumora::station {

QString TimeTag(double seconds) {
    // Negative times become zero and floor truncates, so 75.678 s is 7567 hundredths: 1 minute,
    // 7567/100 % 60 = 15 seconds and 67, giving "[01:15.67]".
    const long long hundredths = static_cast<long long>(std::floor(std::max(0.0, seconds) * 100));
    return QStringLiteral("[%1:%2.%3]")
        .arg(hundredths / 6000, 2, 10, QLatin1Char('0'))
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QByteArray WriteLrc(const QString& title, const QString& artist, const QString& album,
                    const std::vector<LyricLine>& lines, bool crlf) {
    const QString end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    text += QStringLiteral("[ti:%1]").arg(title) + end;
    text += QStringLiteral("[ar:%1]").arg(artist) + end;
    text += QStringLiteral("[al:%1]").arg(album) + end;
    text += QStringLiteral("[by:lumora-station]") + end;
    for (const LyricLine& line : lines)
        text += TimeTag(line.time) + line.text + end;
    return text.toUtf8();
}

QByteArray WritePlainLyrics(const std::vector<LyricLine>& lines) {
    QString text;
    for (const LyricLine& line : lines)
        text += line.text + u'\n';
    return text.toUtf8();
}

}  // namespace lumora::station
