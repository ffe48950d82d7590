#pragma once
// A lyric file of the benchmarks: `lines` lines tagged a second apart from 00:00, Chinese words
// of about twenty characters, CR LF, after three tag lines; 300 lines span five minutes.

#include <QString>

#include "platform/CodePage.h"
#include "text/Text.h"

namespace lumora::bench {

inline Text Lrc(int lines) {
    Text lrc = Utf8ToText("[ti:月光小路]\r\n[ar:歌手]\r\n[al:专辑]\r\n");
    const Text words = Utf8ToText("在那月光照亮的小路上我们一起走过许多年");
    for (int i = 0; i < lines; ++i) {
        lrc += QStringLiteral("[%1:%2.%3]")
                   .arg(i / 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg((i * 37) % 100, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        lrc += words + "\r\n";
    }
    return lrc;
}

}  // namespace lumora::bench
