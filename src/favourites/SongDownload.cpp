#include "favourites/SongDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Title or artist for a file name: what would leave the folder, cannot be written or would
// reorder the name on screen replaced, code point by code point.
QString NamePart(const Text& text) {
    QString part;
    for (const char32_t c : TextToString(text).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (c == U'/' || category == QChar::Other_Control || category == QChar::Other_Format) {
            part += u'_';
        } else {
            part += QString::fromUcs4(&c, 1);
        }
    }
    return part;
}

// At most `bytes` bytes of the file name's encoding, whole code points only.
QString Shortened(const QString& part, qsizetype bytes) {
    QString kept;
    qsizetype used = 0;
    for (const char32_t c : part.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        used += QFile::encodeName(character).size();
        if (used > bytes) break;
        kept += character;
    }
    return kept;
}

bool downloadInProgress = false;

}  // namespace

QString DownloadView::DesktopFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString SongFileName(const Text& title, const Text& artist) {
    const QString separator = QStringLiteral(" - ");
    const QString extension = QStringLiteral(".mp3");
    QString head = NamePart(title);
    QString tail = NamePart(artist);
    const qsizetype room = kMaxSongFileNameBytes - QFile::encodeName(separator + extension).size();
    const qsizetype headBytes = QFile::encodeName(head).size();
    const qsizetype tailBytes = QFile::encodeName(tail).size();
    if (headBytes + tailBytes > room) {
        // Each keeps what it needs up to half the room, and the longer takes what is left.
        const qsizetype half = room / 2;
        if (tailBytes <= half) {
            head = Shortened(head, room - tailBytes);
        } else if (headBytes <= room - half) {
            tail = Shortened(tail, room - headBytes);
        } else {
            head = Shortened(head, room - half);
            tail = Shortened(tail, half);
        }
    }
    return head + separator + tail + extension;
}

void DownloadSong(const CurrentSong& song, DownloadView& view) {
    // The window's events run during the download: a second click must not start another.
    if (downloadInProgress) return;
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
    // Written to a temporary file beside path as it arrives, renamed over it only once every
    // byte is down; dropped after any write error (a full disk) or a failed transfer.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed();

    WebAccessArguments exchange;
    exchange.url = ReplaceText(song.songLink, "\\", "");  // links arrive with "\/" for "/"
    exchange.component = CreateComponentByProgId(kProgId);
    if (exchange.component) exchange.component->SetMaxBodyBytes(kMaxSongBytes);
    qint64 written = 0;
    exchange.bodySink = [&file, &written](const char* data, qsizetype size) {
        if (file.write(data, size) != size) return false;
        written += size;
        return true;
    };
    bool closed = false;
    exchange.whileWaiting = [&](qint64, qint64) {
        QCoreApplication::processEvents();
        closed = view.WindowClosed();
        return !closed;
    };
    downloadInProgress = true;
    WebAccess(exchange);
    downloadInProgress = false;
    if (closed) return;  // the window is gone: nothing more to say, nothing kept
    const bool success = exchange.status >= 200 && exchange.status < 300;
    if (!success || written == 0 || !file.commit()) return failed();
    view.ShowMessage(caption, Utf8ToText("歌曲下载完毕，在您的桌面上！"));
}

}  // namespace lumora
