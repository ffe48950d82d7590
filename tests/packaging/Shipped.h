#pragma once
// What an install ships, relative to its prefix, shared by the install and the package tests,
// and a way to run the tools that look at it.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace lumora::test {

// The icon theme's fixed sizes, each rendered from the program's SVG icon.
inline const QList<int> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The only programs installed: never a test, a benchmark or a build tool.
inline const QStringList kInstalledPrograms{QStringLiteral("bin/lumora"),
                                            QStringLiteral("bin/lumora-station")};

// The station's systemd user units, and the link that enables its socket for every user as
// `systemctl --global enable` would.
inline const QString kSocketUnit = QStringLiteral("lib/systemd/user/lumora-station.socket");
inline const QString kServiceUnit = QStringLiteral("lib/systemd/user/lumora-station.service");
inline const QString kSocketEnabledLink =
    QStringLiteral("lib/systemd/user/sockets.target.wants/lumora-station.socket");
inline const QByteArray kSocketEnabledLinkTarget = "../lumora-station.socket";

// The manual pages, by the program each describes.
inline const QStringList kManualPages{QStringLiteral("share/man/man1/lumora.1.gz"),
                                      QStringLiteral("share/man/man1/lumora-station.1.gz")};

inline QString IconPath(int size) {
    return QStringLiteral("share/icons/hicolor/%1x%1/apps/lumora.png").arg(size);
}

// Every file an install must hold (besides the demo library's songs, lyrics and covers).
inline QStringList ShippedFiles() {
    QStringList files = kInstalledPrograms;
    files << QStringLiteral("share/lumora-station/library/library.tsv")
          << QStringLiteral("share/applications/org.lumora.lumora.desktop")
          << QStringLiteral("share/metainfo/org.lumora.lumora.metainfo.xml")
          << QStringLiteral("share/icons/hicolor/scalable/apps/lumora.svg")
          << QStringLiteral("share/doc/lumora/copyright")
          << QStringLiteral("share/doc/lumora/changelog.gz") << kSocketUnit << kServiceUnit
          << kSocketEnabledLink << kManualPages;
    for (int size : kIconSizes)
        files << IconPath(size);
    return files;
}

// A test data table with one row per shipped file, its column "path".
inline void AddShippedFileRows() {
    QTest::addColumn<QString>("path");
    for (const QString& path : ShippedFiles())
        QTest::newRow(qPrintable(path)) << path;
}

// Runs `program` to its end (at most `timeoutMs`); its exit code, -1 when it did not run or end.
// `output` gets standard output and standard error together.
inline int RunTool(const QString& program, const QStringList& arguments, QByteArray* output,
                   int timeoutMs = 120000) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs) || tool.exitStatus() != QProcess::NormalExit) {
        tool.kill();
        tool.waitForFinished();
        if (output) *output = tool.readAll();
        return -1;
    }
    if (output) *output = tool.readAll();
    return tool.exitCode();
}

// `cmake --install` of this build into `prefix`: the exit code, -1 when it did not run or end.
inline int InstallInto(const QString& prefix, QByteArray* output) {
    return RunTool(QStringLiteral(LUMORA_CMAKE),
                   {QStringLiteral("--install"), QStringLiteral(LUMORA_BUILD_DIR),
                    QStringLiteral("--prefix"), prefix},
                   output);
}

}  // namespace lumora::test
