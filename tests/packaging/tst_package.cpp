// The Debian package that `cpack -G DEB` makes from this build: named as Debian names packages,
// its Depends derived from the shared libraries the programs link (with the versions their
// shlibs files ask for), the fonts recommended, and its file list that of an install under /usr,
// with nothing else among the programs; lintian finds nothing to warn of.
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "Shipped.h"

using lumora::test::RunTool;

class PackageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dependsDerivedFromLinkedLibraries_data();
    void dependsDerivedFromLinkedLibraries();
    void fontsAndLibmpvRecommended();
    void descriptionWellFormed();
    void filesListed_data();
    void filesListed();
    void onlyTheProgramsInBin();
    void lintianClean();

private:
    QByteArray Field(const QByteArray& name) const;

    QTemporaryDir output_;
    QString package_;
    QByteArray listing_;
};

void PackageTest::initTestCase() {
    QVERIFY(output_.isValid());
    QByteArray log;
    const int code =
        RunTool(QStringLiteral(LUMORA_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), output_.path(),
                 QStringLiteral("--config"), QStringLiteral(LUMORA_BUILD_DIR "/CPackConfig.cmake")},
                &log, 300000);
    QVERIFY2(code == 0, log.constData());
    const QStringList packages =
        QDir(output_.path()).entryList({QStringLiteral("lumora_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^lumora_1\\.0_[a-z0-9]+\\.deb$"))
                 .match(packages.first())
                 .hasMatch(),
             qPrintable(packages.first()));
    package_ = QDir(output_.path()).filePath(packages.first());
    QCOMPARE(
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), package_}, &listing_),
        0);
}

QByteArray PackageTest::Field(const QByteArray& name) const {
    QByteArray value;
    RunTool(QStringLiteral("dpkg-deb"),
            {QStringLiteral("--field"), package_, QString::fromLatin1(name)}, &value);
    return value.trimmed();
}

void PackageTest::dependsDerivedFromLinkedLibraries_data() {
    QTest::addColumn<QByteArray>("package");
    // Libraries both programs or one of them link, by their Debian 12 package names.
    for (const char* package :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6",
          "libcurl4", "libpng16-16", "libjpeg62-turbo", "libxcb1", "libqt6dbus6", "libmpg123-0",
          "libpulse0", "libasound2"}) {
        QTest::newRow(package) << QByteArray(package);
    }
}

void PackageTest::dependsDerivedFromLinkedLibraries() {
    QFETCH(QByteArray, package);
    const QByteArray depends = Field("Depends");
    // dpkg-shlibdeps writes each with the least version the linked symbols need, where the
    // library's shlibs file names one.
    const QRegularExpression entry(
        QStringLiteral("(^|, )%1( \\(>= [^)]+\\))?(,|$)")
            .arg(QRegularExpression::escape(QString::fromLatin1(package))));
    QVERIFY2(entry.match(QString::fromLatin1(depends)).hasMatch(), depends.constData());
}

void PackageTest::fontsAndLibmpvRecommended() {
    const QByteArray recommends = Field("Recommends");
    QVERIFY2(recommends.contains("fonts-wqy-microhei"), recommends.constData());
    // Opened with dlopen for other formats than MPEG audio, so no shlibs entry names it.
    QVERIFY2(recommends.contains("libmpv2"), recommends.constData());
}

// A summary line, then the long description, each of its lines indented by exactly one blank.
void PackageTest::descriptionWellFormed() {
    const QList<QByteArray> lines = Field("Description").split('\n');
    QVERIFY(lines.size() > 1);
    QVERIFY(!lines.first().isEmpty() && !lines.first().startsWith(' '));
    for (const QByteArray& line : lines.mid(1)) {
        QVERIFY2(line.startsWith(' ') && !line.startsWith("  ") && line.size() > 1,
                 line.constData());
    }
    QVERIFY2(!lines.at(1).contains(lines.first()), lines.at(1).constData());  // not said twice
}

void PackageTest::filesListed_data() {
    lumora::test::AddShippedFileRows();
}

void PackageTest::filesListed() {
    QFETCH(QString, path);
    // dpkg-deb lists "MODE OWNER SIZE DATE TIME ./usr/PATH" ("... -> TARGET" for a link);
    // programs are executable by all.
    const bool link = path == lumora::test::kSocketEnabledLink;
    const QByteArray line = " ./usr/" + path.toUtf8() +
                            (link ? " -> " + lumora::test::kSocketEnabledLinkTarget : "") + '\n';
    const qsizetype at = listing_.indexOf(line);
    QVERIFY2(at > 0, listing_.constData());
    const QByteArray mode = listing_.mid(listing_.lastIndexOf('\n', at) + 1, 10);
    QCOMPARE(mode, QByteArray(link                                              ? "lrwxrwxrwx"
                              : lumora::test::kInstalledPrograms.contains(path) ? "-rwxr-xr-x"
                                                                                : "-rw-r--r--"));
}

// lintian finds no error and no warning; what it says for information only (the demo library
// makes the package large) is left.
void PackageTest::lintianClean() {
    QByteArray output;
    const int code = RunTool(QStringLiteral("lintian"),
                             {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                              QStringLiteral("--suppress-tags"),
                              QStringLiteral("arch-dep-package-has-big-usr-share"), package_},
                             &output, 300000);
    if (code == -1 && output.isEmpty()) QSKIP("lintian is not installed (scripts/bootstrap)");
    QVERIFY2(code == 0, output.constData());
    QVERIFY2(!QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)
                  .match(QString::fromUtf8(output))
                  .hasMatch(),
             output.constData());
}

void PackageTest::onlyTheProgramsInBin() {
    QStringList programs;
    for (const QByteArray& line : listing_.split('\n')) {
        const qsizetype at = line.indexOf(" ./usr/bin/");
        if (at >= 0 && !line.endsWith('/')) programs << QString::fromUtf8(line.mid(at + 7));
    }
    programs.sort();
    QCOMPARE(programs, lumora::test::kInstalledPrograms);
}

QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package.moc"
