// Cutting values out of answer text between markers, and the escape decoding.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "platform/CodePage.h"
#include "service/Extract.h"

using namespace lumora;

namespace {
// Turns a UTF-8 literal into Text through Utf8ToText, so rows with Chinese can be written in
// source; rows built with Text("...") keep their bytes as written, which the lead-byte cases rely
// on.
Text T(const char* utf8) {
    return Utf8ToText(utf8);
}
}  // namespace

// Each slot with a matching _data slot runs once per row added there, and QFETCH reads that row's
// columns by name.
class TestExtract : public QObject {
    Q_OBJECT
private slots:
    void extractBetween_data();
    void extractBetween();
    void extractBetweenBound_data();
    void extractBetweenBound();
    void extractAllBetween_data();
    void extractAllBetween();
    void extractAllBetweenLetsHandlersRun();
    void unescapeUnicode_data();
    void unescapeUnicode();
    void unescapeSongText_data();
    void unescapeSongText();
    void hiddenCharactersLeftOut_data();
    void hiddenCharactersLeftOut();
};

void TestExtract::extractBetween_data() {
    QTest::addColumn<Text>("source");
    QTest::addColumn<Text>("left");
    QTest::addColumn<Text>("right");
    QTest::addColumn<int>("startPos");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<Text>("expected");

    // Positions count from 1. In "a[1]b[22]c" the first '[' opens "1"; from position 4, the ']',
    // the next '[' is byte 6, so "22" is read.
    QTest::newRow("first pair") << Text("a[1]b[22]c") << Text("[") << Text("]") << 0 << false
                                << Text("1");
    QTest::newRow("from position 4")
        << Text("a[1]b[22]c") << Text("[") << Text("]") << 4 << false << Text("22");
    QTest::newRow("negative start reads from the first byte")
        << Text("a[1]b") << Text("[") << Text("]") << -7 << false << Text("1");
    QTest::newRow("left absent") << Text("abc") << Text("[") << Text("]") << 0 << false << Text();
    QTest::newRow("no right after left")
        << Text("a[bc") << Text("[") << Text("]") << 0 << false << Text();
    // An empty value and a missing pair both give empty Text, so a caller cannot tell them apart
    // by the result.
    QTest::newRow("right directly after left")
        << Text("a[]b") << Text("[") << Text("]") << 0 << false << Text();
    QTest::newRow("right only before left")
        << Text("[x]") << Text("]") << Text("[") << 0 << false << Text();
    // With #引号 read as a double quote the left marker becomes "id": and the value runs to the
    // first comma, giving 7.
    QTest::newRow("quote marker stands for a double quote")
        << Text(R"({"id":7,"type"})") << T("#引号id#引号:") << Text(",") << 0 << false << Text("7");
    QTest::newRow("quote marker in the right marker too")
        << Text(R"("songName":"Hi","artistId")") << T("#引号songName#引号:#引号")
        << T("#引号,#引号artistId") << 0 << false << Text("Hi");
    QTest::newRow("case differs, case-sensitive")
        << Text("<B>x</B>") << Text("<b>") << Text("</b>") << 0 << false << Text();
    QTest::newRow("case differs, ignoreCase")
        << Text("<B>x</B>") << Text("<b>") << Text("</b>") << 0 << true << Text("x");
    // 0xA0 0x5B is one character whose second byte is '['.
    QTest::newRow("marker not found on a second byte")
        << Text("\xA0[a]b[c]") << Text("[") << Text("]") << 0 << false << Text("c");
    QTest::newRow("Chinese value between ASCII markers")
        << T(R"("albumName":"四季","lrcLink")") << Text(R"("albumName":")")
        << Text(R"(","lrcLink")") << 0 << false << T("四季");
}

void TestExtract::extractBetween() {
    QFETCH(Text, source);
    QFETCH(Text, left);
    QFETCH(Text, right);
    QFETCH(int, startPos);
    QFETCH(bool, ignoreCase);
    QFETCH(Text, expected);
    QCOMPARE(ExtractBetween(source, left, right, startPos, ignoreCase), expected);
}

void TestExtract::extractBetweenBound_data() {
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<Text>("expected");
    // The bound is exclusive and 0 turns it off: the three-byte value survives a bound of 4 but
    // not one of 3.
    QTest::newRow("no bound") << 0 << Text("abc");
    QTest::newRow("value shorter than the bound") << 4 << Text("abc");
    QTest::newRow("value as long as the bound: none") << 3 << Text();
    QTest::newRow("value longer than the bound: none") << 1 << Text();
}

void TestExtract::extractBetweenBound() {
    QFETCH(int, maxLength);
    QFETCH(Text, expected);
    QCOMPARE(ExtractBetween("x<abc>y", "<", ">", 0, false, maxLength), expected);
}

// Gathers the optional arguments of ExtractAllBetween so each row sets only the ones it uses by
// designated initializers; the zeros and empty texts left in place are what the plain rows expect.
struct AllCase {
    bool ignoreCase = false;
    int maxLength = 0;
    Text prefix{};
    Text suffix{};
    int withLeft = 0, withRight = 0, startPos = 0;
};
// Needed so QTest::addColumn<AllCase> and QFETCH can carry the struct through QVariant.
Q_DECLARE_METATYPE(AllCase)

void TestExtract::extractAllBetween_data() {
    QTest::addColumn<Text>("source");
    QTest::addColumn<Text>("left");
    QTest::addColumn<Text>("right");
    QTest::addColumn<AllCase>("options");
    QTest::addColumn<TextList>("expected");

    QTest::newRow("every pair") << Text("a[1]b[22]c") << Text("[") << Text("]") << AllCase{}
                                << TextList{"1", "22"};
    // Prefix and suffix wrap each value, and withLeft 1 puts the left marker in front of them: "1"
    // becomes "[(1)".
    QTest::newRow("prefix, suffix and the left marker")
        << Text("a[1]b[22]c") << Text("[") << Text("]")
        << AllCase{.prefix = "(", .suffix = ")", .withLeft = 1} << TextList{"[(1)", "[(22)"};
    QTest::newRow("both markers around prefix and suffix")
        << Text("a[1]b") << Text("[") << Text("]")
        << AllCase{.prefix = "<", .suffix = ">", .withLeft = 1, .withRight = 1}
        << TextList{"[<1>]"};
    // Only the value 1 turns a marker on; 2 and -1 leave the items as bare values.
    QTest::newRow("withLeft other than 1 adds nothing")
        << Text("a[1]b") << Text("[") << Text("]") << AllCase{.withLeft = 2, .withRight = -1}
        << TextList{"1"};
    // The next left marker is searched just past the previous left marker, not past its right one:
    // the '|' at byte 2 opens "b", the '|' at byte 4 closes it and opens "c", and "d" has no '|'
    // after it.
    QTest::newRow("one separator closes an item and opens the next")
        << Text("a|b|c|d") << Text("|") << Text("|") << AllCase{} << TextList{"b", "c"};
    // "abc" is as long as the bound 3 and is dropped, while "ab" and "a" stay in order.
    QTest::newRow("maxLength keeps only shorter items")
        << Text("[ab][abc][a]") << Text("[") << Text("]") << AllCase{.maxLength = 3}
        << TextList{"ab", "a"};
    QTest::newRow("no left marker")
        << Text("abc") << Text("[") << Text("]") << AllCase{} << TextList{};
    QTest::newRow("last item without its right marker is dropped")
        << Text("[1][2") << Text("[") << Text("]") << AllCase{} << TextList{"1"};
    // Position 4 is the second '[', so "[1]" lies before the start and only "2" is read.
    QTest::newRow("start position skips earlier items")
        << Text("[1][2]") << Text("[") << Text("]") << AllCase{.startPos = 4} << TextList{"2"};
    QTest::newRow("ignoreCase folds ASCII letters")
        << Text("<X>1</x><x>2</X>") << Text("<x>") << Text("</x>") << AllCase{.ignoreCase = true}
        << TextList{"1", "2"};
    QTest::newRow("playlist ids")
        << Text(R"({"songlist":[{"id":11,"type":0},{"id":22,"type":0},{"id":33,"type":0}]})")
        << Text(R"("id":)") << Text(R"(,"type")") << AllCase{} << TextList{"11", "22", "33"};
    // Each of the three left markers opens an item and all reach the one right marker, so the
    // items nest, 11, 6 and 1 bytes long.
    QTest::newRow("overlapping left markers share the one right marker")
        << Text(R"("id":"id":"id":5,"type")") << Text(R"("id":)") << Text(R"(,"type")") << AllCase{}
        << TextList{R"("id":"id":5)", R"("id":5)", "5"};
    // With bound 7 the 11-byte item is dropped and the 6- and 1-byte items stay.
    QTest::newRow("overlapping markers with a bound: only the short ones")
        << Text(R"("id":"id":"id":5,"type")") << Text(R"("id":)") << Text(R"(,"type")")
        << AllCase{.maxLength = 7} << TextList{R"("id":5)", "5"};
    // The bound is checked on the finished item: "[<ab>" is 5 bytes and dropped, "[<a>" is 4, and
    // "[<>" from the empty pair is 3.
    QTest::newRow("bound counts the markers, prefix and suffix")
        << Text("[ab][a][]") << Text("[") << Text("]")
        << AllCase{.maxLength = 5, .prefix = "<", .suffix = ">", .withLeft = 1}
        << TextList{"[<a>", "[<>"};
    // After "1", the left marker at byte 6 gets its own right-marker search, so "3" is read rather
    // than anything ending at the ']' at byte 5.
    QTest::newRow("a right marker passed by is searched afresh")
        << Text("[1]2][3]") << Text("[") << Text("]") << AllCase{} << TextList{"1", "3"};
    // Both '[' share the one ']', and the Chinese character stays whole in each item.
    QTest::newRow("overlapping markers across two-byte characters")
        << T("[[中]") << Text("[") << Text("]") << AllCase{} << TextList{T("[中"), T("中")};
    // A left marker that ends in a lead byte puts the next search off the previous one's walk:
    // from byte 2, 0xA0 0x5D is one character; from byte 3 the ']' stands alone.
    QTest::newRow("a left marker ending in a lead byte: each right marker searched afresh")
        << Text("\xA0\xA0]]") << Text("\xA0") << Text("]") << AllCase{}
        << TextList{Text("\xA0]"), Text()};
    QTest::newRow("empty left marker finds nothing")
        << Text("abc") << Text() << Text("b") << AllCase{} << TextList{};
}

void TestExtract::extractAllBetween() {
    QFETCH(Text, source);
    QFETCH(Text, left);
    QFETCH(Text, right);
    QFETCH(AllCase, options);
    QFETCH(TextList, expected);
    // Seeding stale entries checks that the call replaces the list rather than appending to it,
    // and that its return value is the new size.
    TextList results{"stale", "entries"};
    const int count = ExtractAllBetween(source, left, right, results, options.ignoreCase,
                                        options.maxLength, options.prefix, options.suffix,
                                        options.withLeft, options.withRight, options.startPos);
    QCOMPARE(results, expected);
    QCOMPARE(count, expected.size());
}

void TestExtract::extractAllBetweenLetsHandlersRun() {
    // A timer that is due fires during the scan and sees the list partly filled.
    TextList results;
    qsizetype seen = -1;
    QTimer timer;
    timer.setSingleShot(true);
    // The slot records the list size when it fires; start(0) fires only while events are
    // processed, so 1 to 3 shows the scan processed events between items, and -1 that it never
    // fired.
    QObject::connect(&timer, &QTimer::timeout, [&] { seen = results.size(); });
    timer.start(0);
    ExtractAllBetween("[1][2][3]", "[", "]", results);
    QCOMPARE(results.size(), 3);
    QVERIFY2(seen >= 1 && seen <= 3, "the timer did not run during the scan");
}

void TestExtract::unescapeUnicode_data() {
    QTest::addColumn<Text>("input");
    QTest::addColumn<Text>("expected");
    QTest::newRow("three Chinese characters")
        << Text(R"(\u5468\u6770\u4f26)") << StringToText(QString::fromUtf16(u"\u5468\u6770\u4f26"));
    QTest::newRow("upper-case hex digits") << Text(R"(\u5C71)") << T("山");
    QTest::newRow("escaped slash becomes %/") << Text(R"(AC\/DC)") << Text("AC%/DC");
    QTest::newRow("escaped quote becomes %\"") << Text(R"(say \"hi\")") << Text(R"(say %"hi%")");
    QTest::newRow("two backslashes become %%") << Text(R"(a\\b)") << Text("a%%b");
    QTest::newRow("plain text unchanged") << Text("Hello, World") << Text("Hello, World");
    QTest::newRow("Chinese text unchanged") << T("山间 晚风") << T("山间 晚风");
    QTest::newRow("percent and two hex digits decoded") << Text("100%41") << Text("100A");
    QTest::newRow("percent-u in the text decoded") << Text("%u0041B") << Text("AB");
    QTest::newRow("lone percent stays") << Text("50% off") << Text("50% off");
    // With only two hex digits after u the escape is not decoded; only its backslash turns into
    // '%'.
    QTest::newRow("short escape: two hex digits after u") << Text(R"(\u12)") << Text("%u12");
    // The first backslash has no digits after its u and becomes %u; the second becomes %41, which
    // is then decoded to A.
    QTest::newRow("backslash-u without digits, then %41") << Text(R"(\u\41)") << Text("%uA");
    QTest::newRow("escape at the very end") << Text(R"(x\)") << Text("x%");
    QTest::newRow("surrogate pair forms one character")
        << Text(R"(\ud83c\udfb5)") << T("\U0001F3B5");
    QTest::newRow("empty") << Text() << Text();
}

void TestExtract::unescapeUnicode() {
    QFETCH(Text, input);
    QFETCH(Text, expected);
    QCOMPARE(UnescapeUnicode(input), expected);
}

void TestExtract::unescapeSongText_data() {
    QTest::addColumn<Text>("input");
    QTest::addColumn<Text>("expected");
    QTest::newRow("escaped slash is a slash") << Text(R"(AC\/DC)") << Text("AC/DC");
    QTest::newRow("escaped quotes are quotes") << Text(R"(say \"hi\")") << Text(R"(say "hi")");
    QTest::newRow("two backslashes are one") << Text(R"(a\\b)") << Text(R"(a\b)");
    // The two backslashes are taken as a pair, so the u after them is plain text and 0041 is not
    // decoded.
    QTest::newRow("an escaped backslash before u starts no escape")
        << Text(R"(\\u0041)") << Text(R"(\u0041)");
    QTest::newRow("backslash-u still decoded") << Text(R"(\u6708\/\u5149)") << T("月/光");
    QTest::newRow("percent escapes still decoded") << Text("100%41") << Text("100A");
    QTest::newRow("lone percent stays") << Text("50% off") << Text("50% off");
    QTest::newRow("other backslash reads as percent") << Text(R"(x\q)") << Text("x%q");
    // Escaped line breaks and tabs are removed, not turned into the characters.
    QTest::newRow("escaped line break and tab left out")
        << Text(R"(one\ntwo\tthree)") << Text("onetwothree");
    QTest::newRow("escaped right-to-left override left out")
        << Text(R"(abc\u202Edef)") << Text("abcdef");
    QTest::newRow("escaped first-strong isolate and its end left out")
        << Text(R"(\u2068x\u2069y)") << Text("xy");
    QTest::newRow("raw control characters left out") << Text(
                                                            "a\x01"
                                                            "b\x7f"
                                                            "\x1b"
                                                            "c")
                                                     << Text("abc");
    QTest::newRow("an escaped zero left out") << Text(R"(a\u0000b)") << Text("ab");
    QTest::newRow("Chinese text unchanged") << T("山间 晚风") << T("山间 晚风");
}

void TestExtract::unescapeSongText() {
    QFETCH(Text, input);
    QFETCH(Text, expected);
    QCOMPARE(UnescapeSongText(input), expected);
}

void TestExtract::hiddenCharactersLeftOut_data() {
    QTest::addColumn<Text>("input");
    QTest::addColumn<bool>("keepLineBreaks");
    QTest::addColumn<Text>("expected");
    // WithoutHiddenCharacters removes directional embeddings, overrides, isolates and C1 controls;
    // line breaks go too unless keepLineBreaks is set, as in the lyric row.
    QTest::newRow("embeddings and overrides")
        << T("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef") << false << Text("abcdef");
    QTest::newRow("isolates") << T("a\u2066b\u2067c\u2068d\u2069e") << false << Text("abcde");
    QTest::newRow("C1 control") << T("a\u0085b") << false << Text("ab");
    QTest::newRow("line breaks left out in a title") << Text("a\r\nb") << false << Text("ab");
    // Even with keepLineBreaks a tab is removed; CR and LF stay.
    QTest::newRow("line breaks kept in lyrics, tab not")
        << Text("[00:01]a\tb\r\n[00:02]c\n") << true << Text("[00:01]ab\r\n[00:02]c\n");
    QTest::newRow("marks that do not reorder stay") << T("a\u200Fb") << false << T("a\u200Fb");
    QTest::newRow("Chinese text unchanged") << T("月光") << false << T("月光");
}

void TestExtract::hiddenCharactersLeftOut() {
    QFETCH(Text, input);
    QFETCH(bool, keepLineBreaks);
    QFETCH(Text, expected);
    QCOMPARE(WithoutHiddenCharacters(input, keepLineBreaks), expected);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestExtract test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_extract.moc"
