// The keyed dictionary: its entries, dump, text form (written and read back), sort by key and
// the event passes of its long operations.
#include <QCoreApplication>
#include <QTest>

#include "platform/CodePage.h"
#include "scripting/DictionaryTextForm.h"
#include "scripting/KeyedDictionary.h"

using namespace lumora;

namespace {

Text Gbk(const char* utf8) {
    return Utf8ToText(utf8);
}
// Wraps code-page text as a text variant, the kind most keys and items take here.
QVariant T(const char* utf8) {
    return TextVariant(Gbk(utf8));
}

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

Bytes ByteList(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// Entries are added in list order, so the key order of an expected value follows the list.
DictionaryRef Dictionary(std::initializer_list<std::pair<const char*, QVariant>> entries) {
    auto component = std::make_shared<DictionaryComponent>();
    for (const auto& [key, item] : entries)
        component->Add(T(key), item);
    return component;
}

// One entry of the text form under the default key.
Text Entry(const char* key, int code, const Text& value) {
    const ScrambleKey stream(kDefaultDictionaryKey);
    // An entry is the hex of the scrambled key, a colon, the decimal type code, a colon, and then
    // the value exactly as given. TextEntry fills the value with scrambled text under code 2.
    return EncodeText(Gbk(key), stream) + ':' + Text::number(code) + ':' + value;
}
Text TextEntry(const char* key, const char* text) {
    return Entry(key, 2, EncodeText(Gbk(text), ScrambleKey(kDefaultDictionaryKey)));
}

// A value as kind and text, and as a dump when it is a dictionary.
Text Describe(const QVariant& value) {
    // Nested results are checked by type code, text and dump. Two different components never
    // compare equal as variants, even with equal content.
    Text description = Text::number(TypeCodeOf(value)) + ':' + ValueText(value);
    if (DictionaryRef nested = DictionaryOf(value)) {
        KeyedDictionary inner;
        inner.SetComponent(nested);
        description += inner.Dump(false);
    }
    return description;
}

TextList Keys(const KeyedDictionary& dictionary) {
    TextList keys;
    // Positions run from 1 to GetCount(), the indexing GetKeyAt uses.
    for (int i = 1; i <= dictionary.GetCount(); ++i)
        keys.append(dictionary.GetKeyAt(i));
    return keys;
}

TextList GbkList(std::initializer_list<const char*> texts) {
    TextList list;
    for (const char* text : texts)
        list.append(Gbk(text));
    return list;
}

}  // namespace

class TestKeyedDictionary : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void serialiseLayout_data();
    void serialiseLayout();
    void parse_data();
    void parse();
    void parseStartsAfresh();
    void nestedTwoDeepLosesTheMiddleLevel();
    void emptyKeyStaysWithItsEntry();
    void wrongKeyGivesScrambledEntries();
    void keysComeBackAsTexts();
    void dump_data();
    void dump();
    void dictionaryHoldingItself();
    void getDictionary_data();
    void getDictionary();
    void keyIdentity_data();
    void keyIdentity();
    void addSetRemove();
    void findItem_data();
    void findItem();
    void arrayElementText_data();
    void arrayElementText();
    void copySharesTheComponent();
    void withoutComponent();
    void sortByKey_data();
    void sortByKey();
    void eventsRunPerEntry_data();
    void eventsRunPerEntry();
};

void TestKeyedDictionary::roundTrip_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("text") << T("hello") << true << T("hello");
    QTest::newRow("Chinese text") << T("北京欢迎你") << true << T("北京欢迎你");
    QTest::newRow("true") << QVariant(true) << true << QVariant(true);
    QTest::newRow("false") << QVariant(false) << true << QVariant(false);
    // A local time with 250 ms comes back as the same clock fields in UTC, with no milliseconds.
    // The date text carries whole seconds and no zone.
    QTest::newRow("date to the second")
        << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15, 250), Qt::LocalTime)) << true
        << QVariant(At(2024, 3, 5, 14, 30, 15));
    QTest::newRow("date at midnight")
        << QVariant(At(1999, 12, 31)) << true << QVariant(At(1999, 12, 31));
    QTest::newRow("byte array") << QVariant(ByteList({0, 1, 128, 254})) << true
                                << QVariant(ByteList({0, 1, 128, 254}));
    QTest::newRow("byte 255 comes back as 0")
        << QVariant(ByteList({1, 255, 2})) << true << QVariant(ByteList({1, 0, 2}));
    // Numbers are written as decimal text and read back as whole numbers. So 3.75 gives 3, -2.5
    // gives -2, and even 42 returns as a 64-bit integer.
    QTest::newRow("3.75 comes back as 3") << QVariant(3.75) << true << QVariant(qlonglong(3));
    QTest::newRow("-2.5 comes back as -2") << QVariant(-2.5) << true << QVariant(qlonglong(-2));
    QTest::newRow("integer") << QVariant(42) << true << QVariant(qlonglong(42));
    QTest::newRow("nested dictionary")
        << DictionaryVariant(Dictionary({{"c", true}, {"d", T("x")}})) << true
        << DictionaryVariant(Dictionary({{"c", true}, {"d", T("x")}}));
    QTest::newRow("empty nested dictionary")
        << DictionaryVariant(Dictionary({})) << true << DictionaryVariant(Dictionary({}));
    QTest::newRow("empty text") << T("") << true << T("");
    // These rows expect the entry to be gone after reading, while its neighbours survive.
    QTest::newRow("empty byte array is not read back") << QVariant(Bytes()) << false << QVariant();
    QTest::newRow("empty value is not read back") << QVariant() << false << QVariant();
    QTest::newRow("array is not read back") << QVariant(QVariantList{1}) << false << QVariant();
}

void TestKeyedDictionary::roundTrip() {
    QFETCH(QVariant, value);
    QFETCH(bool, readBack);
    QFETCH(QVariant, expected);

    KeyedDictionary written;
    // The entries on either side show that an odd or dropped value leaves its neighbours intact;
    // the Chinese key covers two-byte keys.
    written.Set(T("before"), T("b"));
    written.Set(T("键"), value);
    written.Set(T("after"), T("a"));
    KeyedDictionary read;
    read.Parse(written.Serialise());

    QCOMPARE(read.GetCount(), readBack ? 3 : 2);
    QCOMPARE(read.GetItemText(T("before")), Text("b"));
    QCOMPARE(read.GetItemText(T("after")), Text("a"));
    QCOMPARE(read.Exists(T("键")), readBack);
    if (!readBack) return;
    // The entry that is read back keeps its middle position.
    QCOMPARE(read.GetKeyAt(2), Gbk("键"));
    QCOMPARE(Describe(read.GetItem(T("键"))), Describe(expected));
    // Dictionaries are compared only through Describe, because variants of two components are
    // never equal.
    if (TypeCodeOf(expected) != kTypeObject) QCOMPARE(read.GetItem(T("键")), expected);
}

void TestKeyedDictionary::serialiseLayout_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Text>("entry");

    const ScrambleKey k(kDefaultDictionaryKey);
    QTest::newRow("text") << T("x") << Entry("k", 2, EncodeText("x", k));
    // An empty text is written as one scrambled zero byte, not as an empty value.
    QTest::newRow("empty text as one scrambled zero byte")
        << T("") << Entry("k", 2, EncodeText(Text(1, '\0'), k));
    QTest::newRow("number as its decimal text")
        << QVariant(3.75) << Entry("k", 1, EncodeText("3.75", k));
    // Truth values are written as a bare 1 or 0, unscrambled.
    QTest::newRow("true as 1") << QVariant(true) << Entry("k", 3, "1");
    QTest::newRow("false as 0") << QVariant(false) << Entry("k", 3, "0");
    QTest::newRow("date as its text")
        << QVariant(At(2024, 3, 5, 14)) << Entry("k", 4, EncodeText(Gbk("2024年3月5日14时"), k));
    // Byte arrays are scrambled as raw bytes and then hex encoded.
    QTest::newRow("bytes scrambled in hex")
        << QVariant(ByteList({1, 2})) << Entry("k", 7, HexEncode(Scramble(ByteList({1, 2}), k)));
    // A nested dictionary writes its own entries inside braces as the value, under code 5.
    QTest::newRow("nested dictionary in braces")
        << DictionaryVariant(Dictionary({{"c", 1}}))
        << Entry("k", 5, "{" + Entry("c", 1, EncodeText("1", k)) + "}");
    QTest::newRow("empty nested dictionary")
        << DictionaryVariant(Dictionary({})) << Entry("k", 5, "{}");
    // Arrays, errors and other kinds keep their type code but write an empty value.
    QTest::newRow("array: code 13, empty value") << QVariant(QVariantList{1}) << Entry("k", 13, "");
    QTest::newRow("error value: code 6, empty value")
        << QVariant::fromValue(ErrorValue{7}) << Entry("k", 6, "");
    QTest::newRow("other kind: code -1") << QVariant(QPoint(1, 1)) << Entry("k", -1, "");
}

void TestKeyedDictionary::serialiseLayout() {
    QFETCH(QVariant, value);
    QFETCH(Text, entry);

    KeyedDictionary dictionary;
    dictionary.Set(T("k"), value);
    dictionary.Set(T("z"), T("y"));
    // Entries are joined by commas inside one pair of braces.
    const Text expected = "{" + entry + "," + TextEntry("z", "y") + "}";
    QCOMPARE(dictionary.Serialise(), expected);
    // Serialise without a key uses kDefaultDictionaryKey, and another key changes the scrambled
    // output.
    QCOMPARE(dictionary.Serialise(Text(kDefaultDictionaryKey)), expected);
    QVERIFY(dictionary.Serialise("other") != expected);
}

void TestKeyedDictionary::parse_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<TextList>("keys");

    const ScrambleKey k(kDefaultDictionaryKey);
    QTest::newRow("empty dictionary") << Text("{}") << TextList{};
    QTest::newRow("empty text") << Text() << TextList{};
    QTest::newRow("single brace") << Text("{") << TextList{};
    QTest::newRow("no entries") << Text("{hello world}") << TextList{};
    QTest::newRow("two entries") << "{" + TextEntry("a", "1") + "," + TextEntry("b", "2") + "}"
                                 << TextList{"a", "b"};
    // Parsing drops the first and last characters, whatever they are, then reads comma-separated
    // key:code:value entries. Pieces it cannot read are skipped.
    QTest::newRow("first and last character dropped, whatever they are")
        << "f" + TextEntry("ab", "1") + "," + TextEntry("cd", "2") + "f" << TextList{"ab", "cd"};
    QTest::newRow("entries amid unreadable text")
        << "{" + TextEntry("a", "1") + ",zz:9:,::," + TextEntry("b", "2") + ",x}"
        << TextList{"a", "b"};
    // An entry with code 13 is dropped on reading even though Serialise writes that code.
    QTest::newRow("type code above 9 never read")
        << "{" + Entry("a", 13, EncodeText("x", k)) + "}" << TextList{};
    // A braced value under a code other than 5 still yields an entry, with an empty key.
    QTest::newRow("brace value of a type other than 5 gives the empty key")
        << Text("{ab:2:{x}}") << TextList{""};
    // An odd-length value such as "abc" still keeps its entry.
    QTest::newRow("odd-length value") << "{" + Entry("a", 2, "abc") + "}" << TextList{"a"};
    // A repeated key leaves one entry; parseStartsAfresh shows the later value wins.
    QTest::newRow("same key twice keeps one entry")
        << "{" + TextEntry("a", "1") + "," + TextEntry("a", "2") + "}" << TextList{"a"};
}

void TestKeyedDictionary::parse() {
    QFETCH(Text, text);
    QFETCH(TextList, keys);

    KeyedDictionary dictionary;
    dictionary.Parse(text);
    QCOMPARE(Keys(dictionary), keys);
}

// Parse puts in a new component instead of clearing the old one. So a component fetched earlier
// still holds its single entry, while the repeated key "a" keeps its later value 3.
void TestKeyedDictionary::parseStartsAfresh() {
    KeyedDictionary dictionary;
    dictionary.Set(T("old"), 1);
    const DictionaryRef before = dictionary.GetComponent();
    dictionary.Parse("{" + TextEntry("a", "2") + "," + TextEntry("a", "3") + "}");
    QCOMPARE(Keys(dictionary), TextList{"a"});
    QCOMPARE(dictionary.GetItemText(T("a")), Text("3"));
    QVERIFY(dictionary.GetComponent() != before);
    QCOMPARE(before->Count(), 1);
}

void TestKeyedDictionary::nestedTwoDeepLosesTheMiddleLevel() {
    // The nested value ends at its first "}": b's inner dictionary swallows c's entries.
    KeyedDictionary written;
    written.Set(T("b"),
                DictionaryVariant(Dictionary({{"c", DictionaryVariant(Dictionary({{"e", 1}}))}})));
    written.Set(T("after"), T("x"));
    KeyedDictionary read;
    read.Parse(written.Serialise());
    // The key after b is still read, so parsing goes on past the cut.
    QCOMPARE(Keys(read), (TextList{"b", "after"}));
    const KeyedDictionary b = read.GetDictionary(T("b"));
    QCOMPARE(Keys(b), TextList{"e"});
    QCOMPARE(b.GetItemText(T("e")), Text("1"));
}

void TestKeyedDictionary::emptyKeyStaysWithItsEntry() {
    // Written as empty hex, the empty key's nested entries were read into the parent.
    KeyedDictionary written;
    written.Set(T("name"), T("outer"));
    written.Set(T(""), DictionaryVariant(Dictionary({{"name", T("inner")}})));
    KeyedDictionary read;
    read.Parse(written.Serialise());
    QCOMPARE(Keys(read), (TextList{"name", ""}));
    QCOMPARE(read.GetItemText(T("name")), Text("outer"));
    QCOMPARE(read.GetDictionary(T("")).GetItemText(T("name")), Text("inner"));
}

// With the wrong key, both entries still come back in position, but the scrambled keys and the
// text come out changed.
void TestKeyedDictionary::wrongKeyGivesScrambledEntries() {
    KeyedDictionary written;
    written.Set(T("name"), T("value"));
    written.Set(T("flag"), true);
    KeyedDictionary read;
    read.Parse(written.Serialise(), Text("wrong"));
    QCOMPARE(read.GetCount(), 2);
    QVERIFY(!read.Exists(T("name")));
    QVERIFY(!read.Exists(T("flag")));
    QVERIFY(read.GetKeyAt(1) != Text("name"));
    QVERIFY(read.GetItemTextAt(1) != Text("value"));
    QCOMPARE(read.GetItemTextAt(2), Gbk("真"));  // truth values are not scrambled
}

// Keys of other kinds are written through their value text: 5 becomes "5" and true becomes 真. They
// come back as text keys, which the number 5 no longer matches.
void TestKeyedDictionary::keysComeBackAsTexts() {
    KeyedDictionary written;
    written.Set(5, T("five"));
    written.Set(true, T("yes"));
    KeyedDictionary read;
    read.Parse(written.Serialise());
    QVERIFY(read.Exists(T("5")));
    QVERIFY(!read.Exists(5));
    QCOMPARE(read.GetItemText(T("真")), Text("yes"));
    QCOMPARE(TypeCodeOf(read.GetKeys().toList().value(0)), kTypeText);
}

void TestKeyedDictionary::dump_data() {
    QTest::addColumn<DictionaryRef>("content");
    QTest::addColumn<int>("indent");
    QTest::addColumn<Text>("dump");

    // Each entry line is "n.[key] => text", two spaces past the given indent, and ")" sits at the
    // indent; lines end in CR LF. A nested dump starts three further right. At indent 0 its
    // entries sit at 5 spaces and its ")" at 3.
    QTest::newRow("six lines: nested three further right")
        << Dictionary({{"a", 1}, {"b", DictionaryVariant(Dictionary({{"c", true}}))}}) << 0
        << Gbk("Array(\r\n  1.[a] => 1\r\n  2.[b] => Array(\r\n     1.[c] => 真\r\n   )\r\n)");
    QTest::newRow("empty") << Dictionary({}) << 0 << Text("Array(\r\n)");
    QTest::newRow("indent 4") << Dictionary({{"x", false}}) << 4
                              << Gbk("Array(\r\n      1.[x] => 假\r\n    )");
    QTest::newRow("byte array, date, text")
        << Dictionary({{"b", ByteList({1, 2})}, {"d", At(2024, 3, 5, 14)}, {"t", T("文")}}) << 0
        << Gbk("Array(\r\n  1.[b] => {1,2}\r\n  2.[d] => 2024年3月5日14时\r\n  3.[t] => 文\r\n)");
}

void TestKeyedDictionary::dump() {
    QFETCH(DictionaryRef, content);
    QFETCH(int, indent);
    QFETCH(Text, dump);

    KeyedDictionary dictionary;
    dictionary.SetComponent(content);
    QCOMPARE(dictionary.Dump(true, indent), dump);
    // Both flag values give the same dump for these contents.
    QCOMPARE(dictionary.Dump(false, indent), dump);
}

void TestKeyedDictionary::dictionaryHoldingItself() {
    KeyedDictionary dictionary;
    dictionary.Set(T("n"), 1);
    dictionary.Set(T("self"), DictionaryVariant(dictionary.GetComponent()));
    // The dictionary inside itself dumps as an empty Array and serialises as "{}", so the self
    // reference ends after one level.
    QCOMPARE(dictionary.Dump(false),
             Text("Array(\r\n  1.[n] => 1\r\n  2.[self] => Array(\r\n   )\r\n)"));
    const ScrambleKey k(kDefaultDictionaryKey);
    QCOMPARE(dictionary.Serialise(),
             "{" + Entry("n", 1, EncodeText("1", k)) + "," + Entry("self", 5, "{}") + "}");
    dictionary.RemoveAll();  // breaks the reference cycle
}

// GetDictionary wraps the stored component when the key holds a dictionary, so changes show
// through. Otherwise it gives a new empty one that is never stored.
void TestKeyedDictionary::getDictionary_data() {
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shared");

    QTest::newRow("missing key: new empty, not stored") << T("missing") << 0 << false;
    QTest::newRow("key holding a text: new empty, not stored") << T("text") << 0 << false;
    QTest::newRow("key holding a dictionary: shared") << T("nested") << 1 << true;
}

void TestKeyedDictionary::getDictionary() {
    QFETCH(QVariant, key);
    QFETCH(int, count);
    QFETCH(bool, shared);

    KeyedDictionary dictionary;
    dictionary.Set(T("text"), T("t"));
    dictionary.Set(T("nested"), DictionaryVariant(Dictionary({{"c", 1}})));
    KeyedDictionary result = dictionary.GetDictionary(key);
    QCOMPARE(result.GetCount(), count);
    result.Set(T("added"), 2);
    // The parent keeps exactly its two entries, and the text entry is not replaced by a
    // dictionary.
    QCOMPARE(dictionary.GetCount(), 2);
    QCOMPARE(dictionary.GetDictionary(key).Exists(T("added")), shared);
    QCOMPARE(dictionary.GetItemText(T("text")), Text("t"));
}

void TestKeyedDictionary::keyIdentity_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("probe");
    QTest::addColumn<bool>("same");

    const DictionaryRef one = Dictionary({});
    // Numbers match by value across int, 64-bit and double, and a text matches a QString with the
    // same characters. Dictionaries match only by identity. Truth against number, text against
    // bytes, and different case never match.
    QTest::newRow("1 and 1.0") << QVariant(1) << QVariant(1.0) << true;
    QTest::newRow("int and 64-bit") << QVariant(7) << QVariant(qlonglong(7)) << true;
    QTest::newRow("1 and 1.5") << QVariant(1) << QVariant(1.5) << false;
    QTest::newRow("number and text") << QVariant(1) << T("1") << false;
    QTest::newRow("text and QString") << T("中") << QVariant(QStringLiteral("中")) << true;
    QTest::newRow("case counts") << T("a") << T("A") << false;
    QTest::newRow("text and byte array") << T("a") << QVariant(Bytes("a")) << false;
    QTest::newRow("true and 1") << QVariant(true) << QVariant(1) << false;
    QTest::newRow("same date") << QVariant(At(2024, 1, 2, 3)) << QVariant(At(2024, 1, 2, 3))
                               << true;
    QTest::newRow("same dictionary") << DictionaryVariant(one) << DictionaryVariant(one) << true;
    QTest::newRow("equal but other dictionary")
        << DictionaryVariant(one) << DictionaryVariant(Dictionary({})) << false;
}

void TestKeyedDictionary::keyIdentity() {
    QFETCH(QVariant, stored);
    QFETCH(QVariant, probe);
    QFETCH(bool, same);

    KeyedDictionary dictionary;
    dictionary.Add(stored, T("first"));
    QCOMPARE(dictionary.Exists(probe), same);
    // Set overwrites a matching key, which keeps the count at 1, and otherwise appends a second
    // entry.
    dictionary.Set(probe, T("second"));
    QCOMPARE(dictionary.GetCount(), same ? 1 : 2);
    QCOMPARE(dictionary.GetItemText(stored), same ? Text("second") : Text("first"));
}

void TestKeyedDictionary::addSetRemove() {
    KeyedDictionary dictionary;
    dictionary.Add(T("a"), 1);
    dictionary.Add(T("b"), 2);
    dictionary.Add(T("a"), 3);  // an existing key: no effect
    QCOMPARE(dictionary.GetItemText(T("a")), Text("1"));
    dictionary.Set(T("a"), 4);  // overwrites in place
    QCOMPARE(Keys(dictionary), (TextList{"a", "b"}));
    QCOMPARE(dictionary.GetItemTextAt(1), Text("4"));
    QVERIFY(dictionary.GetItem(T("missing")).isNull());
    QVERIFY(!dictionary.Exists(T("missing")));  // reading a missing key does not add it
    QVERIFY(dictionary.Remove(T("a")));
    QVERIFY(!dictionary.Remove(T("a")));
    QCOMPARE(Keys(dictionary), TextList{"b"});
    dictionary.Set(T("c"), 5);
    QCOMPARE(dictionary.GetItemText(T("c")), Text("5"));
    // Positions are 1-based; 0 and any position past the end give empty text.
    QCOMPARE(dictionary.GetKeyAt(0), Text());
    QCOMPARE(dictionary.GetKeyAt(3), Text());
    dictionary.RemoveAll();
    QCOMPARE(dictionary.GetCount(), 0);
    // RemoveAll empties the items as well as the count.
    QCOMPARE(dictionary.GetItems().toList().size(), 0);
}

void TestKeyedDictionary::findItem_data() {
    QTest::addColumn<Text>("needle");
    QTest::addColumn<int>("index");

    // FindItem looks for the needle in each item's value text, case-sensitive. It returns the
    // 1-based position of the first match or 0. "an" first occurs in banana, at 2; 12 matches as
    // "12", true as 真, and the bytes as "{7}".
    QTest::newRow("contained text") << Text("an") << 2;
    QTest::newRow("number's text") << Text("12") << 3;
    QTest::newRow("truth value's text") << Gbk("真") << 4;
    QTest::newRow("byte array's text") << Text("{7}") << 5;
    QTest::newRow("case-sensitive") << Text("APPLE") << 0;
    QTest::newRow("nowhere") << Text("x") << 0;
    // The empty needle is found in the first item.
    QTest::newRow("empty text is in the first") << Text() << 1;
}

void TestKeyedDictionary::findItem() {
    QFETCH(Text, needle);
    QFETCH(int, index);

    KeyedDictionary dictionary;
    dictionary.Set(T("k1"), T("apple"));
    dictionary.Set(T("k2"), T("banana"));
    dictionary.Set(T("k3"), 12);
    dictionary.Set(T("k4"), true);
    dictionary.Set(T("k5"), ByteList({7}));
    QCOMPARE(dictionary.FindItem(needle), index);
}

void TestKeyedDictionary::arrayElementText_data() {
    QTest::addColumn<QVariant>("array");
    QTest::addColumn<int>("index");
    QTest::addColumn<Text>("text");

    // Elements are numbered from 1. Byte arrays give each element as a decimal number, and an
    // object element gives empty text.
    QTest::newRow("texts") << QVariant(QStringList{"a", "b"}) << 2 << Text("b");
    QTest::newRow("variants") << QVariant(QVariantList{1, true}) << 2 << Gbk("真");
    QTest::newRow("object element")
        << QVariant(QVariantList{DictionaryVariant(Dictionary({}))}) << 1 << Text();
    QTest::newRow("bytes as numbers") << QVariant(ByteList({5, 200})) << 2 << Text("200");
    QTest::newRow("dates") << QVariant::fromValue(QList<QDateTime>{At(2024, 1, 2)}) << 1
                           << Gbk("2024年1月2日");
    // Index 0, an index past the end and a value that is not an array all give empty text.
    QTest::newRow("index 0") << QVariant(QStringList{"a"}) << 0 << Text();
    QTest::newRow("past the end") << QVariant(QStringList{"a"}) << 2 << Text();
    QTest::newRow("not an array") << T("abc") << 1 << Text();
}

void TestKeyedDictionary::arrayElementText() {
    QFETCH(QVariant, array);
    QFETCH(int, index);
    QFETCH(Text, text);
    QCOMPARE(KeyedDictionary().ArrayElementText(array, index), text);
}

void TestKeyedDictionary::copySharesTheComponent() {
    KeyedDictionary dictionary;
    // Copy shares the component, so a Set through the copy shows in the original.
    const std::unique_ptr<KeyedDictionary> copy = dictionary.Copy();
    copy->Set(T("a"), 1);
    QCOMPARE(dictionary.GetItemText(T("a")), Text("1"));
    // Create(true) returns the component the copy still shares. Create() then gives the original a
    // new empty component, while the copy keeps the old one with its entry.
    const DictionaryRef kept = dictionary.Create(true);
    QCOMPARE(kept, copy->GetComponent());
    dictionary.Create();
    QCOMPARE(dictionary.GetCount(), 0);
    QCOMPARE(copy->GetCount(), 1);
}

void TestKeyedDictionary::withoutComponent() {
    // With a null component, reads give empty results and writes, sorts and removals do nothing.
    // Serialise and Dump still write the empty form.
    KeyedDictionary dictionary;
    dictionary.SetComponent(nullptr);
    dictionary.Set(T("a"), 1);
    dictionary.Add(T("b"), 2);
    QCOMPARE(dictionary.GetCount(), 0);
    QVERIFY(!dictionary.Exists(T("a")));
    QVERIFY(!dictionary.GetKeys().isValid());
    QCOMPARE(dictionary.GetItemText(T("a")), Text());
    QCOMPARE(dictionary.FindItem(""), 0);
    QCOMPARE(dictionary.Serialise(), Text("{}"));
    QCOMPARE(dictionary.Dump(false), Text("Array(\r\n)"));
    QVERIFY(!dictionary.SortByKey());
    QVERIFY(!dictionary.Remove(T("a")));
    QCOMPARE(dictionary.GetDictionary(T("a")).GetCount(), 0);
    dictionary.Parse("{" + TextEntry("a", "1") + "}");  // Parse starts from a new component
    QCOMPARE(dictionary.GetItemText(T("a")), Text("1"));
}

void TestKeyedDictionary::sortByKey_data() {
    QTest::addColumn<TextList>("keys");
    QTest::addColumn<TextList>("sorted");

    // "10" sorts before "2" because 49.048 is less than 50.0. Letters start at 65, and Chinese
    // keys start at 100 plus an initial, above every letter.
    QTest::newRow("numeric keys by their characters, then letters")
        << TextList{"b", "a", "2", "10"} << TextList{"10", "2", "a", "b"};
    QTest::newRow("Chinese keys by pinyin initial")
        << GbkList({"北京", "上海", "广州"}) << GbkList({"北京", "广州", "上海"});
    QTest::newRow("digits, letters, then Chinese")
        << GbkList({"上海", "b", "1"}) << GbkList({"1", "b", "上海"});
    // The first characters match, so the second decides: Q (81) before Y (89).
    QTest::newRow("second Chinese character counts: Q before Y")
        << GbkList({"重阳", "重庆"}) << GbkList({"重庆", "重阳"});
    QTest::newRow("second Chinese character counts: M before S")
        << GbkList({"李四", "李明"}) << GbkList({"李明", "李四"});
    // "a1" and "A1" both give 65.049, and equal sort numbers keep their insertion order.
    QTest::newRow("case does not count: equal keys keep their order")
        << TextList{"a1", "b", "A1"} << TextList{"a1", "A1", "b"};
    QTest::newRow("equal keys keep their order, reversed")
        << TextList{"A1", "b", "a1"} << TextList{"A1", "a1", "b"};
    // Keys that agree in their first three characters keep their insertion order.
    QTest::newRow("past the third character nothing counts")
        << TextList{"abce", "abcd"} << TextList{"abce", "abcd"};
    QTest::newRow("already in order") << TextList{"1", "2", "3"} << TextList{"1", "2", "3"};
    QTest::newRow("empty") << TextList{} << TextList{};
}

void TestKeyedDictionary::sortByKey() {
    QFETCH(TextList, keys);
    QFETCH(TextList, sorted);

    KeyedDictionary dictionary;
    for (const Text& key : keys)
        dictionary.Set(TextVariant(key), TextVariant("item of " + key));
    // SortByKey reports success whenever there is a component, even an empty one.
    QVERIFY(dictionary.SortByKey());
    QCOMPARE(Keys(dictionary), sorted);
    // Items move with their keys.
    for (const Text& key : sorted)
        QCOMPARE(dictionary.GetItemText(TextVariant(key)), "item of " + key);
}

// Serialise, Parse and FindItem let queued events run while they go through entries, so with no
// entries nothing runs. Dump never lets events run.
void TestKeyedDictionary::eventsRunPerEntry_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("ran");

    QTest::newRow("Serialise with entries") << "Serialise" << 2 << true;
    QTest::newRow("Serialise of an empty dictionary") << "Serialise" << 0 << false;
    QTest::newRow("Parse with entries") << "Parse" << 2 << true;
    QTest::newRow("Parse without entries") << "Parse" << 0 << false;
    QTest::newRow("FindItem with entries") << "FindItem" << 2 << true;
    QTest::newRow("FindItem on an empty dictionary") << "FindItem" << 0 << false;
    QTest::newRow("Dump lets nothing run") << "Dump" << 2 << false;
}

void TestKeyedDictionary::eventsRunPerEntry() {
    QFETCH(QString, operation);
    QFETCH(int, entries);
    QFETCH(bool, ran);

    KeyedDictionary dictionary;
    for (int i = 0; i < entries; ++i)
        dictionary.Set(i, T("v"));
    const Text form = dictionary.Serialise();
    // Runs events left over from building the dictionary and writing the form, so only the lambda
    // posted next can set the flag.
    QCoreApplication::processEvents();

    bool handled = false;
    // The lambda is queued, so it runs only when something processes events.
    QMetaObject::invokeMethod(
        this, [&handled] { handled = true; }, Qt::QueuedConnection);
    if (operation == "Serialise") dictionary.Serialise();
    if (operation == "Parse") dictionary.Parse(form);
    if (operation == "FindItem") dictionary.FindItem("absent");
    if (operation == "Dump") dictionary.Dump(false);
    QCOMPARE(handled, ran);
    // This last pass shows the posted lambda does run, so a false result above comes from the
    // operation and not from a lost post.
    QCoreApplication::processEvents();
    QVERIFY(handled);
}

QTEST_GUILESS_MAIN(TestKeyedDictionary)
#include "tst_keyed_dictionary.moc"
