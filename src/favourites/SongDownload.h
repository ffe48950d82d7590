#pragma once
// The download button 下载歌曲: saves the song CurrentSong describes as an MP3 in the folder
// "下载的歌曲" on the desktop, in one blocking exchange on the window thread, and tells the user
// the outcome in a message box titled "信息：". A file appears only complete: a failed, cut or
// refused transfer leaves nothing behind and says "歌曲下载失败".

#include <QString>

#include "service/CurrentSong.h"
#include "text/Text.h"

namespace lumora {

// What the download needs of the window. The main window implements it.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    // A message box with one OK button, over no particular window; returns once it is closed.
    virtual void ShowMessage(const Text& title, const Text& text) = 0;
    // The desktop folder as the desktop reports it (QStandardPaths::DesktopLocation).
    virtual QString DesktopFolder() const;
};

// Largest song accepted, in bytes; a longer body fails the download.
inline constexpr qint64 kMaxSongBytes = 200LL * 1024 * 1024;

// The file name of a song: title + " - " + artist + ".mp3", with "/" and control characters
// (which would leave the folder or cannot be written) turned into "_".
QString SongFileName(const Text& title, const Text& artist);

// The 下载歌曲 click: downloads song.songLink (escaped slashes made plain) into
// DesktopFolder()/下载的歌曲/SongFileName(title, artist), creating the folder when missing.
// No request is made when that file already exists ("歌曲文件已存在").
void DownloadSong(const CurrentSong& song, DownloadView& view);

}  // namespace lumora
