// Finding the lyric line of a second in an LRC text, and the text after a marker's last
// occurrence: byte-exact, character-aware, with the lookup's edge cases.
#include <QTest>

#include "lyrics/LyricLookup.h"
#include "platform/CodePage.h"

using namespace lumora;

class TestLyricLookup : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
};

// One table serves both functions, and the first column picks which one a row calls.
void TestLyricLookup::lookup_data() {
    QTest::addColumn<bool>("lineLookup");  // LyricLineAt, else TextAfterLast
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("argument");  // position text or marker
    QTest::addColumn<QByteArray>("result");

    // A metadata tag followed by two timed lines, each ending in CR LF.
    const QByteArray example("[ti:Song]\r\n[00:12.50]First line\r\n[01:15.00]Second line\r\n");
    const auto line = [](const char* name, const QByteArray& lyrics, const char* position,
                         const QByteArray& result) {
        QTest::newRow(name) << true << lyrics << QByteArray(position) << result;
    };
    const auto after = [](const char* name, const QByteArray& text, const QByteArray& marker,
                          const QByteArray& result) {
        QTest::newRow(name) << false << text << marker << result;
    };

    after("after: marker once", "ab]cd", "]", "cd");
    after("after: the last of several decides", "a]b]c", "]", "c");
    after("after: marker ending the text", "abc]", "]", "");
    after("after: marker missing", "abc", "]", "");
    after("after: empty text", "", "]", "");
    after("after: empty marker occurs nowhere", "abc", "", "");
    // "aa" occurs at offsets 1 and 2. The last one, at 2, leaves "y".
    after("after: overlapping occurrences, the last one", "xaaay", "aa", "y");
    after("after: whole text is the marker", "01:15", "01:15", "");
    // 0x81 0x5D is one character whose second byte is "]".
    after("after: ] as a second byte is no marker", "a]\x81]b", "]", "\x81]b");
    after("after: Chinese text", Utf8ToText("歌]词"), "]", Utf8ToText("词"));

    // The result is everything after the tag's "]" up to the next "[", the line's CR LF included.
    line("worked example: 01:15", example, "01:15", "Second line\r\n");
    line("worked example: 00:12", example, "00:12", "First line\r\n");
    line("worked example: second without a tag", example, "00:13", "");
    // Cutting at "[" gives the piece "00:10.00]". After its last "]" nothing is left, so the first
    // time yields an empty line.
    line("two tags on a line: the first yields nothing", "[00:10.00][00:20.00]Words\r\n", "00:10",
         "");
    line("two tags on a line: the second yields the words", "[00:10.00][00:20.00]Words\r\n",
         "00:20", "Words\r\n");
    // After the last "01:15" in the piece comes " we", which holds no "]", so the piece yields
    // nothing.
    line("words holding the time yield nothing", "[01:15.00]at 01:15 we\r\n", "01:15", "");
    // "1:15.00" does not contain the text "01:15".
    line("one-digit minutes never match", "[1:15.00]x\r\n", "01:15", "");
    line("tag without hundredths matches", "[01:15]x\r\n", "01:15", "x\r\n");
    line("same tag twice: the later decides", "[01:15.00]a\r\n[01:15.00]b\r\n", "01:15", "b\r\n");
    // The second piece "x]01:15 y" holds the time, but no "]" follows it. Its empty result
    // replaces the earlier "a".
    line("later piece yielding nothing still decides", "[01:15.00]a\r\n[x]01:15 y", "01:15", "");
    // The text before the first "[" is a piece of its own and is searched like the others.
    line("text before the first [ counts", "01:15]pre[00:00.00]z", "01:15", "pre");
    // The first "[" starts an empty piece, which holds no time and changes nothing.
    line("empty piece between adjacent [", "[[01:15.00]x", "01:15", "x");
    line("final [ ending the text", "[01:15.00]x[", "01:15", "x");
    line("plain words without tags", "no tags 01:15 here", "01:15", "");
    line("empty lyrics", "", "01:15", "");
    line("empty position text", example, "", "");
    line("Chinese words", Utf8ToText("[01:15.00]歌词\r\n"), "01:15", Utf8ToText("歌词\r\n"));
    // This row and the next keep a bracket that is a character's second byte inside the words.
    line("[ as a second byte does not cut", "[01:15.00]\x81[x\r\n", "01:15", "\x81[x\r\n");
    line("] as a second byte is no tag end", "[01:15.00]\x81]x", "01:15", "\x81]x");
    // 0x81 0x30 is the first half of a four-byte character: its "0" starts no time text.
    line("time text inside a character does not match",
         "[\x81"
         "01:15.00]x",
         "01:15", "");
}

// The row's flag picks LyricLineAt or TextAfterLast, and the result is compared byte for byte.
void TestLyricLookup::lookup() {
    QFETCH(bool, lineLookup);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, result);
    QCOMPARE(lineLookup ? LyricLineAt(text, argument) : TextAfterLast(text, argument), result);
}

// No application object is made, as the lookup only works on bytes.
QTEST_APPLESS_MAIN(TestLyricLookup)
#include "tst_lyriclookup.moc"
