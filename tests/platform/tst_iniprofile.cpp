// INI profile files read and written as the Windows profile functions do, and the folder the
// program keeps its files in.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/DataDirectory.h"
#include "platform/IniProfile.h"
#include "support/FileContent.h"
#include "support/ReadOnlyDirectory.h"

using namespace lumora;
using lumora::test::ReadFile;
using lumora::test::ReadOnlyDirectory;
using lumora::test::WriteFile;

namespace {

// Entries left in a folder besides `keep`: a failed save must leave no temporary file behind.
QStringList OtherEntries(const QString& folder, const QString& keep) {
    // Hidden and System entries are listed as well, so that a leftover file counts whatever its
    // name or attributes; NoDotAndDotDot keeps the folder's own . and .. entries out of the list.
    QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    // removeAll drops every entry equal to keep. An empty keep, as dataDirectory passes, matches
    // no file, so every file in the folder is reported.
    entries.removeAll(keep);
    return entries;
}

}  // namespace

// Each data-driven row writes its fixture bytes to disk, calls the profile functions on that file
// and compares the result byte for byte. All slots share dir_, so each slot uses a file name of
// its own; write() makes a fresh folder per row so that OtherEntries sees only its one file.
class TestIniProfile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void missingFileReadsEmptyAndSaveCreatesIt();
    void batchOfWritesIsOneSave();
    void writesAfterASaveKeepEarlierOnes();
    void hugeFileIsReadBoundedAndNeverSavedOver();
    void failedSaveLeavesOldFileWhole();
    void dataDirectory();

private:
    // Lives as long as the test object; every file the slots put under it goes when it is
    // destroyed.
    QTemporaryDir dir_;
};

void TestIniProfile::read_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QByteArray>("value");

    // Rows pass the full value buffer unless they test cutting, so the expected value is the whole
    // stored value.
    const int whole = kProfileValueSize;
    QTest::newRow("key of its section") << QByteArray("[GECI]\r\nA=1\r\n") << QByteArray("GECI")
                                        << QByteArray("A") << whole << QByteArray("1");
    QTest::newRow("section name in any case") << QByteArray("[geci]\nA=1\n") << QByteArray("GeCI")
                                              << QByteArray("A") << whole << QByteArray("1");
    QTest::newRow("key name in any case") << QByteArray("[S]\nFontSize=3\n") << QByteArray("s")
                                          << QByteArray("FONTSIZE") << whole << QByteArray("3");
    // Blanks are ignored before the '[', inside the brackets, around the key and in the names
    // asked for: section " S" and key "k " still match.
    QTest::newRow("blanks around names ignored")
        << QByteArray("  [ S ]  \n\t k \t= v\n") << QByteArray(" S") << QByteArray("k ") << whole
        << QByteArray("v");
    QTest::newRow("value trimmed of blanks")
        << QByteArray("[S]\nk= \t v w \t\r\n") << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("v w");
    QTest::newRow("double quotes removed") << QByteArray("[S]\nk= \"a b\" \n") << QByteArray("S")
                                           << QByteArray("k") << whole << QByteArray("a b");
    QTest::newRow("single quotes removed") << QByteArray("[S]\nk='a'\n") << QByteArray("S")
                                           << QByteArray("k") << whole << QByteArray("a");
    // Only the outermost matching pair goes: ""a"" reads as "a" with its inner quotes.
    QTest::newRow("only one pair of quotes removed")
        << QByteArray("[S]\nk=\"\"a\"\"\n") << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("\"a\"");
    QTest::newRow("blanks inside quotes kept") << QByteArray("[S]\nk=\" a \"\n") << QByteArray("S")
                                               << QByteArray("k") << whole << QByteArray(" a ");
    // A double quote opening and a single quote closing are no pair, so both stay.
    QTest::newRow("quotes that do not match kept")
        << QByteArray("[S]\nk=\"a'\n") << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("\"a'");
    QTest::newRow("a lone quote kept") << QByteArray("[S]\nk=\"\n") << QByteArray("S")
                                       << QByteArray("k") << whole << QByteArray("\"");
    QTest::newRow("value holding an equals sign") << QByteArray("[S]\nk=a=b\n") << QByteArray("S")
                                                  << QByteArray("k") << whole << QByteArray("a=b");
    QTest::newRow("last line without a line break")
        << QByteArray("[S]\nk=1") << QByteArray("S") << QByteArray("k") << whole << QByteArray("1");
    QTest::newRow("Chinese key and value, GBK with CR LF")
        << QByteArray("[GECI]\r\n\xD7\xD6\xCC\xE5\xBC\xD3\xB4\xD6=\xD5\xE6\r\n")
        << QByteArray("GECI") << QByteArray("\xD7\xD6\xCC\xE5\xBC\xD3\xB4\xD6") << whole
        << QByteArray("\xD5\xE6");
    // 0x81 starts a two-byte character, so the first ] is that character's second byte and the
    // second ] closes the header; the name is the two bytes 0x81 ].
    QTest::newRow("section name with a ] as a second byte")
        << QByteArray("[\x81]]\nk=1\n") << QByteArray("\x81]") << QByteArray("k") << whole
        << QByteArray("1");
    QTest::newRow("missing key reads empty")
        << QByteArray("[S]\nk=1\n") << QByteArray("S") << QByteArray("x") << whole << QByteArray();
    QTest::newRow("missing section reads empty")
        << QByteArray("[S]\nk=1\n") << QByteArray("T") << QByteArray("k") << whole << QByteArray();
    QTest::newRow("key of the next section not read")
        << QByteArray("[A]\nj=1\n[B]\nk=2\n") << QByteArray("A") << QByteArray("k") << whole
        << QByteArray();
    QTest::newRow("key before any section not read")
        << QByteArray("k=1\n[S]\n") << QByteArray("S") << QByteArray("k") << whole << QByteArray();
    // Keys compare without regard to case and the first match wins: k=1 is read, not K=2.
    QTest::newRow("first of two equal keys") << QByteArray("[S]\nk=1\nK=2\n") << QByteArray("S")
                                             << QByteArray("k") << whole << QByteArray("1");
    // Only the first section matching S without regard to case is searched; k lives in the later
    // [s], so nothing is found.
    QTest::newRow("first of two equal sections")
        << QByteArray("[S]\nj=1\n[s]\nk=2\n") << QByteArray("S") << QByteArray("k") << whole
        << QByteArray();
    QTest::newRow("comment line is no key")
        << QByteArray("[S]\n;k=1\n") << QByteArray("S") << QByteArray("k") << whole << QByteArray();
    QTest::newRow("line without equals is no key")
        << QByteArray("[S]\nk\n") << QByteArray("S") << QByteArray("k") << whole << QByteArray();
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << QByteArray("S") << QByteArray("k")
                                 << whole << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray("S") << QByteArray("k") << whole
                                << QByteArray();
    // Second bytes of two-byte characters are never folded: 0x81 0x41 and 0x81 0x61 differ.
    QTest::newRow("letter as second byte is not folded")
        << QByteArray("[S]\n\x81\x41=1\n") << QByteArray("S") << QByteArray("\x81\x61") << whole
        << QByteArray();
    // Here 0x81 ] is one character, so the line has no closing bracket and is no header; k=1 then
    // belongs to no section that can be asked for.
    QTest::newRow("header whose ] is a second byte is no header")
        << QByteArray("[a\x81]\nk=1\n") << QByteArray("a\x81") << QByteArray("k") << whole
        << QByteArray();
    // A buffer of 4 holds 3 bytes plus the terminator: abcdef reads as abc.
    QTest::newRow("value cut to the buffer less one byte")
        << QByteArray("[S]\nk=abcdef\n") << QByteArray("S") << QByteArray("k") << 4
        << QByteArray("abc");
    // A buffer of 3 leaves room for 2 bytes: a and only the first byte of the next two-byte
    // character, so the whole character is dropped and only a is left.
    QTest::newRow("cut never halves a character")
        << QByteArray("[S]\nk=a\xD5\xE6z\n") << QByteArray("S") << QByteArray("k") << 3
        << QByteArray("a");
    // A value of 20000 bytes is cut to the whole buffer less one, as the row name traces.
    QTest::newRow("10240-byte buffer keeps 10239 bytes")
        << QByteArray("[S]\nk=") + QByteArray(20000, 'x') + "\n"
        << QByteArray("S") << QByteArray("k") << whole << QByteArray(10239, 'x');
    // A zero buffer has no room even for the terminator, so the result is empty, not cut.
    QTest::newRow("zero buffer reads empty")
        << QByteArray("[S]\nk=1\n") << QByteArray("S") << QByteArray("k") << 0 << QByteArray();
    // The explicit length keeps the embedded NUL in the fixture; everything after it on that line
    // is ignored.
    QTest::newRow("NUL ends the value") << QByteArray("[S]\nk=ab\0cd\n", 12) << QByteArray("S")
                                        << QByteArray("k") << whole << QByteArray("ab");
    // Blanks before the NUL are trimmed just as trailing blanks are, form feed \f among them.
    QTest::newRow("blanks before a NUL go as at the line's end")
        << QByteArray("[S]\nk=ab \f\0cd\n", 15) << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("ab");
    QTest::newRow("quotes before a NUL removed as at the line's end")
        << QByteArray("[S]\nk=\"ab\"\0cd\n", 14) << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("ab");
    // Stepping by 37, an odd number, through 256 values reaches every byte value, so NUL, CR, LF,
    // '[' and '=' all appear around the real section, before it and after it.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>((i * 37) & 0xFF));
    QTest::newRow("binary bytes around a key")
        << binary + "\n[S]\nk=1\n" + binary << QByteArray("S") << QByteArray("k") << whole
        << QByteArray("1");
}

// Each row overwrites the same read.ini in dir_ and reads it with the free function
// ReadProfileString and the row's buffer size.
void TestIniProfile::read() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(int, bufferSize);
    QFETCH(QByteArray, value);
    const QString path = dir_.filePath(QStringLiteral("read.ini"));
    WriteFile(path, file);
    QCOMPARE(ReadProfileString(path, section, key, bufferSize), value);
}

void TestIniProfile::write_data() {
    QTest::addColumn<QByteArray>("before");
    // Flat triples of section, key, value. The loop in write() takes whole triples only, so a
    // trailing partial triple would be ignored.
    QTest::addColumn<QByteArrayList>("writes");  // section, key, value, section, key, value ...
    QTest::addColumn<QByteArray>("after");

    // Comments, blank lines, a line without '=' and other sections stay byte for byte; only the
    // matching key line is rewritten, keeping the file's spelling "A" and its CR LF.
    QTest::newRow("key line replaced in place, all else kept")
        << QByteArray("; lyrics\r\n[GECI]\r\nA=1\r\n  B = 2 ; x\r\n\r\n[X]\r\nq=9\r\njunk\r\n")
        << QByteArrayList{"geci", "a", "5"}
        << QByteArray("; lyrics\r\n[GECI]\r\nA=5\r\n  B = 2 ; x\r\n\r\n[X]\r\nq=9\r\njunk\r\n");
    // The rewritten line loses its blanks around '=' but keeps the file's spelling and LF; the
    // last line z=0 is untouched, so it stays without a break.
    QTest::newRow("key keeps its spelling and line break")
        << QByteArray("[geci]\nFontSize = 1\nz=0") << QByteArrayList{"GECI", "fontsize", "2"}
        << QByteArray("[geci]\nFontSize=2\nz=0");
    // A new key goes right after the last key line of its section, ahead of the blank and comment
    // lines that lead to the next header.
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[A]\na=1\n\n; about B\n[B]\nb=2\n") << QByteArrayList{"A", "c", "3"}
        << QByteArray("[A]\na=1\nc=3\n\n; about B\n[B]\nb=2\n");
    QTest::newRow("new key under a header without keys")
        << QByteArray("[A]\n[B]\n") << QByteArrayList{"A", "k", "1"}
        << QByteArray("[A]\nk=1\n[B]\n");
    // New lines take the line break the file already uses: a CR LF file gets CR LF lines.
    QTest::newRow("new section at the end, CR LF as the file has it")
        << QByteArray("[A]\r\na=1\r\n") << QByteArrayList{"B", "b", "2"}
        << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    QTest::newRow("new section at the end, LF as the file has it")
        << QByteArray("[A]\na=1\n") << QByteArrayList{"B", "b", "2"}
        << QByteArray("[A]\na=1\n[B]\nb=2\n");
    // An unterminated last line first gets a break, so the appended key lands on a line of its
    // own.
    QTest::newRow("last line without a break gets one")
        << QByteArray("[A]\na=1") << QByteArrayList{"A", "b", "2"} << QByteArray("[A]\na=1\nb=2\n");
    // With no lines to copy a break style from, CR LF is used.
    QTest::newRow("empty file gets CR LF lines")
        << QByteArray() << QByteArrayList{"GECI", "k", "v", "GECI", "j", "w"}
        << QByteArray("[GECI]\r\nk=v\r\nj=w\r\n");
    // Both writes are queued before the save; the second, in other case, replaces the value but
    // the first spelling "k" stays.
    QTest::newRow("second write of a key replaces the first")
        << QByteArray() << QByteArrayList{"S", "k", "1", "s", "K", "2"}
        << QByteArray("[S]\r\nk=2\r\n");
    // Writes go to the first matching section, as reads do, so the value lands after j=1 in [S]
    // and [s] is left alone.
    QTest::newRow("first of two equal sections written")
        << QByteArray("[S]\nj=1\n[s]\nk=2\n") << QByteArrayList{"S", "k", "3"}
        << QByteArray("[S]\nj=1\nk=3\n[s]\nk=2\n");
    // Each CR and LF of the value becomes a blank: CR LF gives two blanks and LF one, so no new
    // header or key line can come of it.
    QTest::newRow("line breaks in a value cannot add lines")
        << QByteArray("[A]\n") << QByteArrayList{"A", "k", "x\r\n[B]\ny=1"}
        << QByteArray("[A]\nk=x  [B] y=1\n");
    QTest::newRow("NUL ends a written value")
        << QByteArray("[A]\n") << QByteArrayList{"A", "k", QByteArray("ab\0cd", 5)}
        << QByteArray("[A]\nk=ab\n");
    QTest::newRow("empty value") << QByteArray("[A]\nk=1\n") << QByteArrayList{"A", "k", ""}
                                 << QByteArray("[A]\nk=\n");
    // An empty section name, or a key name that is blank only, makes that Write do nothing; the
    // file stays as it was and the save still succeeds.
    QTest::newRow("empty section or key name writes nothing")
        << QByteArray("[A]\n") << QByteArrayList{"", "k", "1", "A", " ", "2"}
        << QByteArray("[A]\n");
}

void TestIniProfile::write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, after);
    // A folder of its own per row, so that OtherEntries can tell a leftover file from another
    // row's file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("write.ini"));
    WriteFile(path, before);
    IniProfile profile(path);
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3)
        profile.Write(writes[i], writes[i + 1], writes[i + 2]);
    // Write only changes the copy in memory; the file is untouched until Save.
    QCOMPARE(ReadFile(path), before);  // nothing on disk before Save
    QVERIFY(profile.Save());
    QCOMPARE(ReadFile(path), after);
    // After a good save only write.ini is left in the folder.
    QCOMPARE(OtherEntries(folder.path(), QStringLiteral("write.ini")), QStringList());
}

// A missing file reads empty rather than failing; the one-call WriteProfileString creates it with
// CR LF lines.
void TestIniProfile::missingFileReadsEmptyAndSaveCreatesIt() {
    const QString path = dir_.filePath(QStringLiteral("missing.ini"));
    QFile::remove(path);
    QCOMPARE(ReadProfileString(path, "S", "k"), QByteArray());
    QVERIFY(WriteProfileString(path, "S", "k", "\"quoted\""));
    QCOMPARE(ReadFile(path), QByteArray("[S]\r\nk=\"quoted\"\r\n"));
    // The file keeps the quotes as written, but reading strips the outer pair.
    QCOMPARE(ReadProfileString(path, "S", "k"), QByteArray("quoted"));
    // A file in a folder that does not exist cannot be saved, and says so.
    QVERIFY(!WriteProfileString(dir_.filePath(QStringLiteral("no/such/x.ini")), "S", "k", "v"));
}

// 1 header and 1 key line for Rect, then 500 sections each of one header and 8 keys, 9 lines: 2 +
// 4500 lines, each ending in CR LF.
void TestIniProfile::batchOfWritesIsOneSave() {
    // The shape of a favourites file: a few settings sections and one section per row.
    const QString path = dir_.filePath(QStringLiteral("batch.ini"));
    QFile::remove(path);
    IniProfile profile(path);
    profile.Write("Rect", "Rows", "500");
    for (int row = 0; row < 500; ++row) {
        for (int column = 0; column < 8; ++column)
            profile.Write(QByteArray::number(row), QByteArray::number(column),
                          "cell " + QByteArray::number(row * 8 + column));
    }
    // After 4001 writes the file still does not exist: nothing is saved until Save.
    QVERIFY(!QFile::exists(path));
    QVERIFY(profile.Save());

    // Read works on a const profile; the lookups below use other case than the writes did.
    const IniProfile reread(path);
    QCOMPARE(reread.Read("rect", "rows"), QByteArray("500"));
    QCOMPARE(reread.Read("0", "0"), QByteArray("cell 0"));
    QCOMPARE(reread.Read("499", "7"), QByteArray("cell 3999"));
    // Rows run 0 to 499, so section 500 was never written.
    QCOMPARE(reread.Read("500", "0"), QByteArray());
    QCOMPARE(ReadFile(path).count("\r\n"), 1 + 1 + 500 * 9);
}

// After a save the same profile keeps its state: later writes apply on top of the first save, and
// a second save writes both rounds.
void TestIniProfile::writesAfterASaveKeepEarlierOnes() {
    const QString path = dir_.filePath(QStringLiteral("twice.ini"));
    WriteFile(path, "; kept\n[A]\na=1\n");
    IniProfile profile(path);
    profile.Write("A", "a", "2");
    profile.Write("B", "b", "3");
    QVERIFY(profile.Save());
    profile.Write("A", "c", "4");
    profile.Write("B", "b", "5");
    // Read answers from memory, including values written before the last Save.
    QCOMPARE(profile.Read("A", "a"), QByteArray("2"));
    QVERIFY(profile.Save());
    // The comment stays first, c=4 follows a=2 as the last key of [A], and b is replaced in place.
    QCOMPARE(ReadFile(path), QByteArray("; kept\n[A]\na=2\nc=4\n[B]\nb=5\n"));
}

// A file grown past kProfileSizeLimit is only read up to a bound; keys beyond it cannot be seen,
// and a save that would drop them is refused.
void TestIniProfile::hugeFileIsReadBoundedAndNeverSavedOver() {
    const QString path = dir_.filePath(QStringLiteral("huge.ini"));
    QByteArray content("[S]\nk=1\n[Filler]\n");
    const QByteArray filler = "x=" + QByteArray(1000, 'y') + "\n";
    // Filler lines of 1003 bytes are added until the size first exceeds the limit, so [T] starts
    // past it.
    while (content.size() <= kProfileSizeLimit)
        content.append(filler);
    content.append("[T]\nt=2\n");
    WriteFile(path, content);

    IniProfile profile(path);
    QCOMPARE(profile.Read("S", "k"), QByteArray("1"));
    QCOMPARE(profile.Read("T", "t"), QByteArray());  // beyond what is read
    profile.Write("S", "k", "9");
    // Save fails rather than write back a file cut at the bound.
    QVERIFY(!profile.Save());
    // The file on disk is left byte for byte as it was.
    QCOMPARE(ReadFile(path), content);
}

// The fixture is written before write access is taken from the folder; QSKIP when that cannot be
// done, as the failure could not be provoked.
void TestIniProfile::failedSaveLeavesOldFileWhole() {
    ReadOnlyDirectory folder;
    const QString path = folder.filePath(QStringLiteral("gcsz.ini"));
    const QByteArray old("[GECI]\r\nA=1\r\n");
    WriteFile(path, old);
    if (!folder.MakeReadOnly()) QSKIP("cannot take write access away here");

    IniProfile profile(path);
    profile.Write("GECI", "A", "2");
    profile.Write("GECI", "B", QByteArray(100000, 'z'));
    QVERIFY(!profile.Save());
    // The failed save leaves the old file whole and no temporary file beside it.
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(OtherEntries(folder.path(), QStringLiteral("gcsz.ini")), QStringList());
    // The one-call form fails in the same way and changes nothing.
    QVERIFY(!WriteProfileString(path, "GECI", "A", "3"));
    QCOMPARE(ReadFile(path), old);
}

// DataDirectoryFor returns a writable folder itself, cleaned, and leaves no probe file in it.
void TestIniProfile::dataDirectory() {
    QTemporaryDir writable;
    QCOMPARE(DataDirectoryFor(writable.path()), QDir::cleanPath(writable.path()));
    // An empty keep so that any file left in the folder is reported.
    QCOMPARE(OtherEntries(writable.path(), QString()), QStringList());  // the probe is gone

    // The per-user configuration folder, kept inside the test's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    // With XDG_CONFIG_HOME pointed into dir_, QStandardPaths puts the per-user configuration
    // folder there.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(config.startsWith(dir_.path()));
    // The configuration folder does not exist yet; the fallback below must create it.
    QVERIFY(!QDir(config).exists());
    // A folder that does not exist falls back to the configuration folder.
    QCOMPARE(DataDirectoryFor(writable.filePath(QStringLiteral("gone"))), QDir::cleanPath(config));
    QVERIFY(QDir(config).exists());

    // ProgramDataDirectory answers for the running test's own folder, which is writable here, so
    // it is that folder.
    QCOMPARE(ProgramDataDirectory(), QDir::cleanPath(QCoreApplication::applicationDirPath()));

    // An installed tree the user can write to (a home prefix, or /usr for root): bin/ beside
    // the installed desktop entry. The files go to the configuration folder, not into bin/.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/applications")));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    // A bin/ whose share/applications holds no desktop entry is used as it stands.
    QCOMPARE(DataDirectoryFor(bin), QDir::cleanPath(bin));  // no entry yet: a copy of the build
    WriteFile(prefix.filePath(QStringLiteral("share/applications/org.lumora.lumora.desktop")), "");
    // With a desktop entry beside it the tree counts as installed, and the files go to the
    // configuration folder.
    QCOMPARE(DataDirectoryFor(bin), QDir::cleanPath(config));
    // An earlier install, whose entry had the program's short name.
    QTemporaryDir earlier;
    QVERIFY(QDir(earlier.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(earlier.path()).mkpath(QStringLiteral("share/applications")));
    const QString earlierBin = earlier.filePath(QStringLiteral("bin"));
    // Same check with the entry's older, short file name.
    QCOMPARE(DataDirectoryFor(earlierBin), QDir::cleanPath(earlierBin));
    WriteFile(earlier.filePath(QStringLiteral("share/applications/lumora.desktop")), "");
    QCOMPARE(DataDirectoryFor(earlierBin), QDir::cleanPath(config));

    // A folder without write access falls back to the configuration folder; QSKIP where the access
    // cannot be taken away.
    ReadOnlyDirectory installed;
    if (!installed.MakeReadOnly()) QSKIP("cannot take write access away here");
    QCOMPARE(DataDirectoryFor(installed.path()), QDir::cleanPath(config));
}

QTEST_GUILESS_MAIN(TestIniProfile)
#include "tst_iniprofile.moc"
