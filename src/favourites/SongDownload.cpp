#include "favourites/SongDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "http/WebAccess.h"
#include "platform/CodePage.h"

namespace lumora {

namespace {

const char kProgId[] = "WinHttp.WinHttpRequest.5.1";

// Any entry of that name counts, a dangling link included.
bool EntryExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Written to a temporary file beside path and renamed over it only once every byte is down.
bool SaveComplete(const QString& path, const Bytes& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();  // false, and the temporary file gone, after any write error
}

}  // namespace

QString DownloadView::DesktopFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString SongFileName(const Text& title, const Text& artist) {
    QString name =
        TextToString(title) + QStringLiteral(" - ") + TextToString(artist) + QStringLiteral(".mp3");
    for (QChar& c : name) {
        if (c == u'/' || c.category() == QChar::Other_Control) c = u'_';
    }
    return name;
}

void DownloadSong(const CurrentSong& song, DownloadView& view) {
    const Text caption = Utf8ToText("信息：");
    const auto failed = [&] { view.ShowMessage(caption, Utf8ToText("歌曲下载失败")); };

    const QString desktop = view.DesktopFolder();
    if (desktop.isEmpty()) return failed();
    const QString folder = QDir(desktop).filePath(QStringLiteral("下载的歌曲"));
    // A fresh account may have no desktop folder yet: it is made along with ours.
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir()) return failed();  // a plain file of that name, say
    const QString path = QDir(folder).filePath(SongFileName(song.title, song.artist));
    if (EntryExists(path)) {
        view.ShowMessage(caption, Utf8ToText("歌曲文件已存在"));
        return;
    }

    WebAccessArguments exchange;
    exchange.url = ReplaceText(song.songLink, "\\", "");  // links arrive with "\/" for "/"
    exchange.component = CreateComponentByProgId(kProgId);
    if (exchange.component) exchange.component->SetMaxBodyBytes(kMaxSongBytes);
    const Bytes bytes = WebAccess(exchange);
    const bool success = exchange.status >= 200 && exchange.status < 300;
    if (!success || bytes.isEmpty() || !SaveComplete(path, bytes)) return failed();
    view.ShowMessage(caption, Utf8ToText("歌曲下载完毕，在您的桌面上！"));
}

}  // namespace lumora
