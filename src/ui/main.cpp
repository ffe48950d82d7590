// The program's entry. Until the window is built, it asks the service for the default
// channel's first song and prints what it got, so a run shows the client talking to it.
#include <QCoreApplication>
#include <cstdio>

#include "http/HttpRequest.h"
#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "service/RadioService.h"
#include "service/SongIdQueue.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    lumora::HttpRequest http;
    lumora::CurrentSong song;
    lumora::SongIdQueue queue;
    queue.channelId = "public_tuijian_rege";
    lumora::RadioService service(http, song, queue, nullptr);
    service.FetchPlaylist();
    std::printf("LumoraV1.0: the window is not built yet.\n");
    std::printf("Service %s: channel %s has %lld songs.\n", lumora::ServiceHost().constData(),
                queue.channelId.constData(), static_cast<long long>(queue.ids.size()));
    if (queue.ids.isEmpty()) return 0;
    service.FetchSongLink(queue.ids.first());
    service.FetchSongInfo(queue.ids.first());
    const auto utf8 = [](const lumora::Text& text) { return lumora::TextToUtf8(text); };
    std::printf("First song: %s - %s (%s, %s kbps)\n  stream %s\n  cover %s\n  lyrics %lld bytes\n",
                utf8(song.title).constData(), utf8(song.artist).constData(),
                utf8(song.album).constData(), song.rate.constData(), song.songLink.constData(),
                song.pictureUrl.constData(), static_cast<long long>(song.lyricText.size()));
    return 0;
}
