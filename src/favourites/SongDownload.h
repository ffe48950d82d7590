#pragma once
// The download button 下载歌曲: saves the song CurrentSong describes as an MP3 in the folder
// "下载的歌曲" on the desktop, in one exchange on the window thread, and tells the user the
// outcome in a message box titled "信息：". The song goes to a temporary file beside the target as
// it arrives and becomes the file only once complete: a failed, cut, refused or stalled transfer,
// or a disk that fills up, leaves nothing behind and says "歌曲下载失败". The window's events run
// while the song arrives, so the window stays usable and closable; a close ends the download
// without a word, and a click on the button meanwhile is ignored.

#include <QString>

#include "service/CurrentSong.h"
#include "text/Text.h"

namespace lumora {

// What the download needs of the window. The main window implements it.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    // A message box with one OK button, belonging to the window; returns once it is closed.
    virtual void ShowMessage(const Text& title, const Text& text) = 0;
    // The desktop folder as the desktop reports it (QStandardPaths::DesktopLocation).
    virtual QString DesktopFolder() const;
    // True once the window has been closed.
    virtual bool WindowClosed() const { return false; }
};

// Largest song accepted, in bytes; a longer body fails the download.
inline constexpr qint64 kMaxSongBytes = 200LL * 1024 * 1024;
// The longest file name written, in bytes: the file system's 255 less the suffix of the
// temporary name the song is first written under.
inline constexpr int kMaxSongFileNameBytes = 255 - 7;

// The file name of a song: title + " - " + artist + ".mp3", with "/", control characters and
// Unicode format characters (the bidirectional controls among them, which would turn the name
// around on screen) turned into "_". A name longer than kMaxSongFileNameBytes is shortened at a
// character boundary, the longer of title and artist first, keeping " - " and ".mp3".
QString SongFileName(const Text& title, const Text& artist);

// The 下载歌曲 click: downloads song.songLink (escaped slashes made plain) into
// DesktopFolder()/下载的歌曲/SongFileName(title, artist), creating the folder when missing.
// No request is made when that file already exists ("歌曲文件已存在").
// A slow song is waited for as long as bytes keep arriving: the transfer is given up only when
// nothing has moved for the web access's timeout (15 s), never for its length in all.
void DownloadSong(const CurrentSong& song, DownloadView& view);

}  // namespace lumora
