#include "platform/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace lumora {

namespace {

// Whether a file can be made in `directory`. Tried rather than judged from permission bits,
// which say nothing of read-only mounts, ACLs or a privileged user.
bool CanCreateFilesIn(const QString& directory) {
    if (directory.isEmpty() || !QDir(directory).exists()) return false;
    QTemporaryFile probe(directory + QStringLiteral("/.lumora-probe-XXXXXX"));
    return probe.open();
}

// The entry is named after the application id; installs made before it was renamed still have
// the old name beside the program.
bool IsInstalledProgramFolder(const QString& directory) {
    for (const char* entry : {"org.lumora.lumora.desktop", "lumora.desktop"}) {
        if (QFile::exists(directory + QStringLiteral("/../share/applications/") +
                          QLatin1String(entry))) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString DataDirectoryFor(const QString& programDirectory) {
    if (!IsInstalledProgramFolder(programDirectory) && CanCreateFilesIn(programDirectory)) {
        return QDir::cleanPath(programDirectory);
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return QDir::cleanPath(config);
}

QString ProgramDataDirectory() {
    return DataDirectoryFor(QCoreApplication::applicationDirPath());
}

}  // namespace lumora
