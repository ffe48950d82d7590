/*
 * Keeps at most one cover file on disk. PathFor compares new bytes with the last ones written,
 * removes the old file, and atomically writes a new file through QSaveFile with a unique number;
 * the destructor removes the last file.
 */
#include "mpris/CoverFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace lumora {

namespace {

// The file name ending for the picture's format; empty when it is neither JPEG nor PNG.
QString Suffix(const Bytes& picture) {
    if (picture.startsWith("\xFF\xD8\xFF")) return QStringLiteral(".jpg");
    if (picture.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral(".png");
    return {};
}

}  // namespace

CoverFile::CoverFile(const QString& directory)
    : directory_(directory.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/lumora")
                     : directory) {}

CoverFile::~CoverFile() {
    RemoveFile();
}

void CoverFile::RemoveFile() {
    if (!path_.isEmpty()) QFile::remove(path_);
    path_.clear();
    picture_.clear();
}

QString CoverFile::PathFor(const Bytes& picture) {
    // isSharedWith catches the same buffer cheaply before the full byte comparison; empty bytes
    // match an empty picture_ and return the empty path_.
    if (picture.isSharedWith(picture_) || picture == picture_) return path_;
    RemoveFile();
    const QString suffix = Suffix(picture);
    // On any failure the old file is already gone and picture_ stays empty, so the next call tries
    // again.
    if (suffix.isEmpty() || !QDir().mkpath(directory_)) return {};
    // The process id keeps two runs sharing the folder apart.
    const QString path = QStringLiteral("%1/cover-%2-%3%4")
                             .arg(directory_)
                             .arg(QCoreApplication::applicationPid())
                             .arg(++written_)
                             .arg(suffix);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size() ||
        !file.commit()) {
        return {};
    }
    picture_ = picture;
    path_ = path;
    return path_;
}

}  // namespace lumora
