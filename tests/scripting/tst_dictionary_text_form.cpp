// The pieces of the dictionary's text form: hexadecimal, scrambling, the texts of values and
// their reading back, type codes, key sort numbers and pinyin initials.
#include <QTest>

#include "platform/CodePage.h"
#include "scripting/DictionaryComponent.h"
#include "scripting/DictionaryTextForm.h"
#include "scripting/DictionaryValue.h"
#include "scripting/KeySortNumber.h"
#include "scripting/PinyinInitial.h"

using namespace lumora;

namespace {

Text Gbk(const char* utf8) {
    return Utf8ToText(utf8);
}

// Builds a byte array from integers so rows can give bytes above 127 by value; each int is
// narrowed to char, so 255 is stored as the byte 0xFF.
Bytes ByteList(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// Dates in these rows are built in UTC with whole seconds, so expected values carry no
// milliseconds and no local-time offset.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// MD5("abc") from the RFC 1321 test suite, as the key stream writes it.
const Bytes kAbcStream("900150983CD24FB0D6963F7D28E17F72");

}  // namespace

class TestDictionaryTextForm : public QObject {
    Q_OBJECT
private slots:
    void hexEncode_data();
    void hexEncode();
    void hexDecode_data();
    void hexDecode();
    void scramble_data();
    void scramble();
    void unscrambleUndoesScrambleBelow255();
    void decodeText_data();
    void decodeText();
    void valueText_data();
    void valueText();
    void readDateText_data();
    void readDateText();
    void readWholeNumber_data();
    void readWholeNumber();
    void typeCode_data();
    void typeCode();
    void keySortText_data();
    void keySortText();
    void pinyinInitial_data();
    void pinyinInitial();
    void everyCommonHanziHasAnInitial();
};

// Encoding writes two lower-case digits per byte, high digit first: 0xAB, 0x1C gives "ab1c", and
// 15 gives "0f"; no bytes give empty text.
void TestDictionaryTextForm::hexEncode_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<Text>("hex");
    QTest::newRow("0, 15, 255") << ByteList({0, 15, 255}) << Text("000fff");
    QTest::newRow("lower case, high digit first") << ByteList({0xAB, 0x1C}) << Text("ab1c");
    QTest::newRow("empty") << Bytes() << Text();
}

void TestDictionaryTextForm::hexEncode() {
    QFETCH(Bytes, bytes);
    QFETCH(Text, hex);
    QCOMPARE(HexEncode(bytes), hex);
}

// Decoding does not reject bad input. Each pair of characters makes one byte, and a character
// outside 0-9 and a-f counts as 0. An unpaired last character is dropped. So "FF1A" gives 0 from
// "FF" and 1*16+0 = 16 from "1A", and "abc" gives 0xAB = 171 with 'c' left over.
void TestDictionaryTextForm::hexDecode_data() {
    QTest::addColumn<Text>("hex");
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("0g: other characters count 0") << Text("0g") << ByteList({0});
    QTest::newRow("abc: last character without partner ignored") << Text("abc") << ByteList({171});
    QTest::newRow("upper-case digits count 0") << Text("FF1A") << ByteList({0, 16});
    QTest::newRow("lower-case pairs") << Text("000fff") << ByteList({0, 15, 255});
    QTest::newRow("single character") << Text("a") << Bytes();
    QTest::newRow("empty") << Text() << Bytes();
    QTest::newRow("two-byte character counts 0 per byte") << Gbk("中") << ByteList({0});
    // The explicit length 4 keeps the embedded zero byte in the text. The pairs "1\0" and "2f"
    // give 16 and 47, so a zero byte counts as a 0 digit rather than ending the text.
    QTest::newRow("zero byte inside") << Text(
                                             "1\0"
                                             "2f",
                                             4)
                                      << ByteList({16, 47});
}

void TestDictionaryTextForm::hexDecode() {
    QFETCH(Text, hex);
    QFETCH(Bytes, bytes);
    QCOMPARE(HexDecode(hex), bytes);
}

void TestDictionaryTextForm::scramble_data() {
    QTest::addColumn<Text>("key");
    QTest::addColumn<Bytes>("in");
    QTest::addColumn<Bytes>("out");

    // Under "abc" the stream starts '9' (57), '0' (48), '0' (48), '1' (49).
    QTest::newRow("sum below 255") << Text("abc") << ByteList({0, 1, 2}) << ByteList({57, 49, 50});
    // Scrambling adds the stream byte to the input byte and takes 255 away only when the sum
    // passes 255. So 198 + 57 and 207 + 48 both stay 255.
    QTest::newRow("sum exactly 255 stays 255")
        << Text("abc") << ByteList({198, 207}) << ByteList({255, 255});
    // 255 + 57 = 312 wraps to 57, and 210 + 48 = 258 wraps to 3. Wrapping by 255 rather than 256
    // means the sum can never land on 0.
    QTest::newRow("sum above 255 wraps by 255")
        << Text("abc") << ByteList({255, 210}) << ByteList({57, 3});
    QTest::newRow("key text taken in lower case")
        << Text("ABC") << ByteList({0, 1, 2}) << ByteList({57, 49, 50});
    // 33 zero bytes give the 32-character stream itself and then its first character again, so the
    // stream repeats every 32 bytes.
    QTest::newRow("stream repeats after 32 bytes")
        << Text("abc") << Bytes(33, '\0') << kAbcStream + '9';
    // With an empty key text the stream is still 32 characters long, so 32 zero bytes come out as
    // that stream unchanged.
    QTest::newRow("empty key text")
        << Text() << Bytes(32, '\0') << Bytes("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("empty bytes") << Text("abc") << Bytes() << Bytes();
}

void TestDictionaryTextForm::scramble() {
    QFETCH(Text, key);
    QFETCH(Bytes, in);
    QFETCH(Bytes, out);
    const ScrambleKey stream(key);
    QCOMPARE(Scramble(in, stream), out);
    // The stream bytes in these rows are hex digits, at least 48. Each sum is therefore at least
    // 48, and after the wrap by 255 it is never 0.
    QVERIFY(!Scramble(in, stream).contains('\0'));
}

// Builds 32 runs of every byte value and checks that unscrambling restores each one except 255.
// Input 255 wraps to the bare stream byte, the same result input 0 gives, so unscrambling returns
// 0 for it.
void TestDictionaryTextForm::unscrambleUndoesScrambleBelow255() {
    const ScrambleKey stream("qmte");
    Bytes all;
    for (int position = 0; position < 32; ++position) {
        for (int value = 0; value < 255; ++value)
            all.append(static_cast<char>(value));
        all.append('\xFF');
    }
    const Bytes back = Unscramble(Scramble(all, stream), stream);
    // Unscrambling keeps the length even where a byte changes value.
    QCOMPARE(back.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char expected = all[i] == '\xFF' ? '\0' : all[i];
        QCOMPARE(back[i], expected);
    }
}

void TestDictionaryTextForm::decodeText_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<Text>("decoded");
    QTest::newRow("Chinese text") << Gbk("北京 2024") << Gbk("北京 2024");
    // The hex still has two characters for every input byte, including 255 and what follows it.
    // Decoding stops where 255 unscrambles to 0, so "ab\xFFcd" reads back as "ab".
    QTest::newRow("ends at a byte 255, which comes back as 0") << Text(
                                                                      "ab\xFF"
                                                                      "cd")
                                                               << Text("ab");
    QTest::newRow("empty") << Text() << Text();
}

void TestDictionaryTextForm::decodeText() {
    QFETCH(Text, text);
    QFETCH(Text, decoded);
    const ScrambleKey stream(kDefaultDictionaryKey);
    const Text hex = EncodeText(text, stream);
    // Text encoding is hex of the scrambled bytes, so the hex is always twice the input length.
    QCOMPARE(hex.size(), 2 * text.size());
    QCOMPARE(DecodeText(hex, stream), decoded);
}

void TestDictionaryTextForm::valueText_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Text>("text");

    QTest::newRow("integer") << QVariant(12) << Text("12");
    QTest::newRow("negative 64-bit") << QVariant(qlonglong(-9000000000LL)) << Text("-9000000000");
    QTest::newRow("fraction") << QVariant(3.75) << Text("3.75");
    // A whole double prints with no decimal point, and negative zero prints as "0".
    QTest::newRow("whole double") << QVariant(100000.0) << Text("100000");
    QTest::newRow("negative zero") << QVariant(-0.0) << Text("0");
    QTest::newRow("true") << QVariant(true) << Gbk("真");
    QTest::newRow("false") << QVariant(false) << Gbk("假");
    QTest::newRow("text") << TextVariant(Gbk("上海")) << Gbk("上海");
    QTest::newRow("QString taken as text") << QVariant(QStringLiteral("上海")) << Gbk("上海");
    // Date text stops at the last nonzero part of the time. 14:00:00 shows only the hour, midnight
    // shows only the date, and 0:00:15 shows hour 0 and minute 0 before the seconds.
    QTest::newRow("date with seconds")
        << QVariant(At(2024, 3, 5, 14, 30, 15)) << Gbk("2024年3月5日14时30分15秒");
    QTest::newRow("date with minutes")
        << QVariant(At(2024, 3, 5, 14, 30)) << Gbk("2024年3月5日14时30分");
    QTest::newRow("date with hour") << QVariant(At(2024, 3, 5, 14)) << Gbk("2024年3月5日14时");
    QTest::newRow("date at midnight") << QVariant(At(2024, 3, 5)) << Gbk("2024年3月5日");
    QTest::newRow("seconds after midnight")
        << QVariant(At(2024, 3, 5, 0, 0, 15)) << Gbk("2024年3月5日0时0分15秒");
    // Byte arrays print as decimal values in braces; the empty one prints as "{}".
    QTest::newRow("byte array") << QVariant(ByteList({1, 2, 255})) << Text("{1,2,255}");
    QTest::newRow("empty byte array") << QVariant(Bytes()) << Text("{}");
    // Dictionaries, arrays, error values and empty variants all have no text.
    QTest::newRow("nested dictionary")
        << DictionaryVariant(std::make_shared<DictionaryComponent>()) << Text();
    QTest::newRow("array") << QVariant(QVariantList{1, 2}) << Text();
    QTest::newRow("error value") << QVariant::fromValue(ErrorValue{5}) << Text();
    QTest::newRow("empty") << QVariant() << Text();
}

void TestDictionaryTextForm::valueText() {
    QFETCH(QVariant, value);
    QFETCH(Text, text);
    QCOMPARE(ValueText(value), text);
}

void TestDictionaryTextForm::readDateText_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<QDateTime>("date");

    QTest::newRow("to the second") << Gbk("2024年3月5日14时30分15秒") << At(2024, 3, 5, 14, 30, 15);
    QTest::newRow("to the minute") << Gbk("2024年3月5日14时30分") << At(2024, 3, 5, 14, 30);
    QTest::newRow("to the hour") << Gbk("2024年3月5日14时") << At(2024, 3, 5, 14);
    QTest::newRow("day only") << Gbk("2024年3月5日") << At(2024, 3, 5);
    // Reading stops after the last part it recognises, so text after 日 is ignored. A day or hour
    // out of range, a missing month or an 11-digit year gives ZeroDate().
    QTest::newRow("trailing text ignored") << Gbk("2024年3月5日abc") << At(2024, 3, 5);
    QTest::newRow("no such day") << Gbk("2024年2月30日") << ZeroDate();
    QTest::newRow("no such hour") << Gbk("2024年3月5日25时") << ZeroDate();
    QTest::newRow("month missing") << Gbk("2024年5日") << ZeroDate();
    QTest::newRow("too many digits") << Gbk("12345678901年1月1日") << ZeroDate();
    QTest::newRow("not a date") << Text("\x81\xFE\x01") << ZeroDate();
    QTest::newRow("empty") << Text() << ZeroDate();
}

void TestDictionaryTextForm::readDateText() {
    QFETCH(Text, text);
    QFETCH(QDateTime, date);
    QCOMPARE(ReadDateText(text), date);
    // Writing the expected date and reading it again must give it back, ZeroDate() included.
    QCOMPARE(ReadDateText(DateText(date)), date);
}

void TestDictionaryTextForm::readWholeNumber_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<QVariant>("number");

    // Reading takes the leading number after blanks, with any fraction or exponent, and truncates
    // toward zero into a 64-bit integer. Only a value beyond 64 bits stays a double, and text with
    // no number gives integer 0.
    QTest::newRow("fraction dropped") << Text("3.75") << QVariant(qlonglong(3));
    QTest::newRow("toward zero") << Text("-3.75") << QVariant(qlonglong(-3));
    QTest::newRow("leading number") << Text("12abc") << QVariant(qlonglong(12));
    QTest::newRow("blanks first") << Text("  7") << QVariant(qlonglong(7));
    QTest::newRow("exponent") << Text("1e3") << QVariant(qlonglong(1000));
    QTest::newRow("largest 64-bit exactly")
        << Text("9223372036854775807") << QVariant(qlonglong(9223372036854775807LL));
    QTest::newRow("beyond 64 bits") << Text("1e30") << QVariant(1e30);
    QTest::newRow("not a number") << Text("abc") << QVariant(qlonglong(0));
    QTest::newRow("sign alone") << Text("-") << QVariant(qlonglong(0));
    QTest::newRow("empty") << Text() << QVariant(qlonglong(0));
}

void TestDictionaryTextForm::readWholeNumber() {
    QFETCH(Text, text);
    QFETCH(QVariant, number);
    QCOMPARE(ReadWholeNumber(text), number);
}

void TestDictionaryTextForm::typeCode_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");

    // Codes: 0 empty, 1 any number including unsigned char, 2 either kind of text, 3 truth, 4
    // date, 5 dictionary, 6 error, 7 byte array, 8 to 13 the list kinds, and -1 for any other
    // kind.
    QTest::newRow("empty") << QVariant() << 0;
    QTest::newRow("int") << QVariant(1) << 1;
    QTest::newRow("double") << QVariant(1.5) << 1;
    QTest::newRow("unsigned char") << QVariant::fromValue(static_cast<unsigned char>(7)) << 1;
    QTest::newRow("text") << TextVariant("a") << 2;
    QTest::newRow("QString") << QVariant(QStringLiteral("a")) << 2;
    QTest::newRow("truth") << QVariant(false) << 3;
    QTest::newRow("date") << QVariant(At(2000, 1, 1)) << 4;
    // A dictionary variant holding a null reference still has code 5.
    QTest::newRow("dictionary") << DictionaryVariant(nullptr) << 5;
    QTest::newRow("error") << QVariant::fromValue(ErrorValue{}) << 6;
    QTest::newRow("byte array") << QVariant(Bytes("x")) << 7;
    QTest::newRow("texts") << QVariant(QStringList{"a"}) << 8;
    QTest::newRow("truth values") << QVariant::fromValue(QList<bool>{true}) << 9;
    QTest::newRow("dates") << QVariant::fromValue(QList<QDateTime>{}) << 10;
    QTest::newRow("dictionaries") << QVariant::fromValue(QList<DictionaryRef>{}) << 11;
    QTest::newRow("errors") << QVariant::fromValue(QList<ErrorValue>{}) << 12;
    QTest::newRow("variants") << QVariant(QVariantList{}) << 13;
    QTest::newRow("other kind") << QVariant(QPoint(1, 2)) << -1;
}

void TestDictionaryTextForm::typeCode() {
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QCOMPARE(static_cast<int>(TypeCodeOf(value)), code);
}

void TestDictionaryTextForm::keySortText_data() {
    QTest::addColumn<Text>("key");
    QTest::addColumn<Text>("sortText");
    QTest::addColumn<double>("sortNumber");

    // The code of the first character goes before the point, and each later character goes after
    // it as three digits. "10" gives 49 and then '0' as 048; "2" gives just "50.".
    QTest::newRow("number: digits as characters") << Text("10") << Text("49.048") << 49.048;
    QTest::newRow("single digit") << Text("2") << Text("50.") << 50.0;
    // The sign and the point count only in a plain number, each as 11. So "-1.5" gives 11, then
    // 049 for '1', 011 for the point and 053 for '5'.
    QTest::newRow("number: sign and point count 11")
        << Text("-1.5") << Text("11.049011053") << 11.049011053;
    // "1.50" and "012" are not plain numbers, so the point drops out and "012" starts with 48.
    QTest::newRow("not a plain number: point adds nothing")
        << Text("1.50") << Text("49.053048") << 49.053048;
    QTest::newRow("leading zero is not a plain number")
        << Text("012") << Text("48.049050") << 48.04905;
    // Letters count in upper case, so 'a' gives 65 and 'b' gives 066; '_' adds nothing.
    QTest::newRow("letters in upper case") << Text("a1") << Text("65.049") << 65.049;
    QTest::newRow("punctuation adds nothing") << Text("a_b") << Text("65.066") << 65.066;
    // A Chinese character counts as 100 plus the code of its pinyin initial: 北 gives 100 + 66 =
    // 166, and 京 gives 100 + 74 = 174.
    QTest::newRow("Chinese: 100 + pinyin initial") << Gbk("北京") << Text("166.174") << 166.174;
    // 中 counts once, as 100 + 90 = 190. Its trail byte is skipped, so the 'a' after it gives 065.
    QTest::newRow("second byte never read on its own") << Gbk("中a") << Text("190.065") << 190.065;
    QTest::newRow("character without a reading adds nothing") << Gbk("、x") << Text("88.") << 88.0;
    // A lead byte at the end, with no trail byte, adds nothing, which leaves "66.".
    QTest::newRow("lead byte at the end adds nothing") << Text("b\xB1") << Text("66.") << 66.0;
    QTest::newRow("empty") << Text() << Text() << 0.0;
}

void TestDictionaryTextForm::keySortText() {
    QFETCH(Text, key);
    QFETCH(Text, sortText);
    QFETCH(double, sortNumber);
    QCOMPARE(KeySortText(key), sortText);
    QCOMPARE(KeySortNumber(key), sortNumber);
}

void TestDictionaryTextForm::pinyinInitial_data() {
    QTest::addColumn<Text>("character");
    QTest::addColumn<char>("initial");

    QTest::newRow("北 bei") << Gbk("北") << 'B';
    QTest::newRow("上 shang") << Gbk("上") << 'S';
    QTest::newRow("广 guang") << Gbk("广") << 'G';
    QTest::newRow("啊 a, tone mark dropped") << Gbk("啊") << 'A';
    QTest::newRow("嗯 n, tone mark dropped") << Gbk("嗯") << 'N';
    QTest::newRow("outside GB2312 (GBK extension)") << Gbk("丂") << 'K';
    QTest::newRow("punctuation has none") << Gbk("、") << '\0';
    QTest::newRow("Han character without a reading") << Gbk("兙") << '\0';
    // A pair outside the GBK byte ranges, a plain ASCII pair, punctuation and a Han character with
    // no reading all give '\0'.
    QTest::newRow("trail byte 0x7F is no character") << Text("\x81\x7F") << '\0';
    QTest::newRow("ASCII pair") << Text("ab") << '\0';
    QTest::newRow("lead byte 0x80") << Text("\x80\x80") << '\0';
    QTest::newRow("trail byte below 0x40") << Text("\x81\x30") << '\0';
}

void TestDictionaryTextForm::pinyinInitial() {
    QFETCH(Text, character);
    QFETCH(char, initial);
    // Guards the rows: each character must reach PinyinInitial as exactly one lead byte and one
    // trail byte.
    QCOMPARE(character.size(), 2);
    QCOMPARE(PinyinInitial(static_cast<unsigned char>(character[0]),
                           static_cast<unsigned char>(character[1])),
             initial);
}

void TestDictionaryTextForm::everyCommonHanziHasAnInitial() {
    // GB2312 level 1 (B0A1-D7F9) holds the 3755 most common characters, from 啊 to 座.
    int count = 0;
    // 40 lead bytes from B0 to D7 take trail bytes A1 to FE, 94 each, except that D7 stops at F9.
    // That makes 39 × 94 + 89 = 3755.
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE && !(lead == 0xD7 && trail > 0xF9); ++trail) {
            const char initial =
                PinyinInitial(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            // On failure the message names the pair in hex.
            QVERIFY2(initial >= 'A' && initial <= 'Z',
                     qPrintable(QStringLiteral("%1%2").arg(lead, 0, 16).arg(trail, 0, 16)));
            ++count;
        }
    }
    QCOMPARE(count, 3755);
}

QTEST_APPLESS_MAIN(TestDictionaryTextForm)
#include "tst_dictionary_text_form.moc"
