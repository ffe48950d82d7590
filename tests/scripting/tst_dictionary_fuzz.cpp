// Bounded random inputs for the dictionary text form: Parse and HexDecode must keep their
// promises (DictionaryTextChecks.h) on whatever bytes they are given, large ones included.
// ctest's time limit stands guard against a hang.
#include <QRandomGenerator>
#include <QTest>

#include "DictionaryTextChecks.h"
#include "scripting/KeyedDictionary.h"

using namespace lumora;

namespace {

// Fragments the random inputs are built from: separators, colon-wrapped digits, hex digits in both
// cases, a non-hex letter, high bytes, a newline and short entry-like runs.
const QList<QByteArray> kPieces = {
    "{",  "}", ",",  ":",     ":1:", ":2:", ":3:",   ":4:",         ":5:",   ":7:",  "5",
    "0",  "9", "ab", "f0",    "AB",  "g",   "0:0:{", "\xD6\xD0",    "\x81",  "\xFF", "\n",
    "\0", "-", "12", "fffff", "{}",  "}{",  "a:1:b", "a:5:{b:1:c}", "1:3:1",
};

// Qt::Uninitialized is enough because every byte is then overwritten.
QByteArray RandomBytes(QRandomGenerator& random, int length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    return bytes;
}

// Appends whole pieces until the length is reached. The result can therefore run past it by up to
// one piece, at most the 11 bytes of "a:5:{b:1:c}".
QByteArray RandomPieces(QRandomGenerator& random, int length) {
    QByteArray text;
    while (text.size() < length)
        text += kPieces[random.bounded(static_cast<int>(kPieces.size()))];
    return text;
}

// Only a depth below 2 allows the default case, a nested dictionary, whose values are drawn at
// depth + 1. MutatedRecord starts at depth 1, so a value can be one nested dictionary whose own
// values are never dictionaries.
QVariant RandomValue(QRandomGenerator& random, int depth) {
    switch (random.bounded(depth < 2 ? 7 : 6)) {
        case 0:
            return TextVariant(RandomBytes(random, random.bounded(12)));
        case 1:
            // A double in [-1e6, 1e6).
            return QVariant(random.bounded(2e6) - 1e6);
        case 2:
            return QVariant(random.bounded(2) == 1);
        case 3:
            // Days stop at 28, so every month is valid. Years run from 1900 to 2199.
            return QVariant(QDateTime(
                QDate(1900 + random.bounded(300), 1 + random.bounded(12), 1 + random.bounded(28)),
                QTime(random.bounded(24), random.bounded(60), random.bounded(60)), Qt::UTC));
        case 4:
            return QVariant(RandomBytes(random, random.bounded(12)));
        case 5:
            // Covers the whole 64-bit range, negative values included.
            return QVariant(qlonglong(random.generate64()));
        default: {
            auto nested = std::make_shared<DictionaryComponent>();
            const int entries = random.bounded(4);
            for (int i = 0; i < entries; ++i)
                nested->SetItem(TextVariant(RandomBytes(random, 1 + random.bounded(6))),
                                RandomValue(random, depth + 1));
            return DictionaryVariant(nested);
        }
    }
}

// A record as Serialise writes it, then bent by a few random edits.
QByteArray MutatedRecord(QRandomGenerator& random, int length) {
    KeyedDictionary dictionary;
    // For example, a length of 200 gives 0 to 5 entries, since bounded(6) is asked.
    const int entries = random.bounded(1 + length / 40);
    for (int i = 0; i < entries; ++i)
        dictionary.Set(TextVariant(RandomBytes(random, 1 + random.bounded(8))),
                       RandomValue(random, 1));
    QByteArray text =
        dictionary.Serialise(random.bounded(2) ? QByteArray("qmte") : QByteArray("x"));
    const int edits = random.bounded(4);
    // Stops once the text is empty, because bounded needs a positive bound to pick a position.
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        const int at = random.bounded(static_cast<int>(text.size()));
        switch (random.bounded(4)) {
            case 0:
                text[at] = static_cast<char>(random.bounded(256));
                break;
            case 1:
                text.insert(at, kPieces[random.bounded(static_cast<int>(kPieces.size()))]);
                break;
            case 2:
                // QByteArray::remove stops at the end when fewer bytes remain.
                text.remove(at, random.bounded(8));
                break;
            default:
                // Duplicates up to 16 bytes in place. mid stops at the end of the text.
                text.insert(at, text.mid(at, random.bounded(16)));
                break;
        }
    }
    return text;
}

}  // namespace

class TestDictionaryFuzz : public QObject {
    Q_OBJECT
private slots:
    void randomInputs_data();
    void randomInputs();
    void largeInputs_data();
    void largeInputs();
};

// Fixed seeds make every run produce the same inputs.
void TestDictionaryFuzz::randomInputs_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("maxLength");

    QTest::newRow("random bytes") << "bytes" << 1u << 300 << 2000;
    QTest::newRow("pieces of the text form") << "pieces" << 2u << 600 << 600;
    QTest::newRow("long runs of pieces") << "pieces" << 3u << 40 << 20000;
    QTest::newRow("edited records") << "records" << 4u << 400 << 3000;
}

void TestDictionaryFuzz::randomInputs() {
    QFETCH(QString, family);
    QFETCH(quint32, seed);
    QFETCH(int, inputs);
    QFETCH(int, maxLength);

    QRandomGenerator random(seed);
    for (int i = 0; i < inputs; ++i) {
        // The length runs from 0 to maxLength inclusive.
        const int length = random.bounded(maxLength + 1);
        const QByteArray input = family == "bytes"    ? RandomBytes(random, length)
                                 : family == "pieces" ? RandomPieces(random, length)
                                                      : MutatedRecord(random, length);
        const QByteArray broken = testing::CheckDictionaryTextInput(input);
        // On failure the message carries the input in hex, so the case can be replayed.
        QVERIFY2(broken.isEmpty(), (broken + " for input " + input.toHex()).constData());
    }
}

// An entries value of -1 means the count is not checked.
void TestDictionaryFuzz::largeInputs_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("entries");

    const int mb = 1 << 20;
    QTest::newRow("2 MB hex run, then a colon") << QByteArray(2 * mb, 'a') + ":1:" << 0;
    // 209715 copies of a 5-byte piece, 1048575 bytes in all.
    QTest::newRow("1 MB of unclosed nested values") << QByteArray("0:0:{").repeated(mb / 5) << 0;
    // The key "a" repeated 174762 times is expected to give one entry.
    QTest::newRow("1 MB of the shortest entries")
        << "{" + QByteArray("a:1:b,").repeated(mb / 6) + "}" << 1;
    QTest::newRow("1 MB record of 50000 entries") << [] {
        KeyedDictionary dictionary;
        for (int i = 0; i < 50000; ++i)
            dictionary.Set(TextVariant("key" + QByteArray::number(i)), TextVariant("value"));
        return dictionary.Serialise();
    }() << 50000;
    // Seed 5 makes the megabyte the same on each run. No count is expected for random bytes.
    QRandomGenerator random(5);
    QTest::newRow("1 MB of random bytes") << RandomBytes(random, mb) << -1;
    // 349525 copies give 1048575 bytes, an odd length, so HexDecode's check drops the last byte.
    QTest::newRow("odd-length hex") << QByteArray("abc").repeated(mb / 3) << 0;
}

void TestDictionaryFuzz::largeInputs() {
    QFETCH(QByteArray, input);
    QFETCH(int, entries);

    const QByteArray broken = testing::CheckDictionaryTextInput(input);
    QVERIFY2(broken.isEmpty(), broken.constData());
    // The count is parsed and compared only when the row gives one.
    if (entries >= 0) {
        KeyedDictionary dictionary;
        dictionary.Parse(input);
        QCOMPARE(dictionary.GetCount(), entries);
    }
}

QTEST_GUILESS_MAIN(TestDictionaryFuzz)
#include "tst_dictionary_fuzz.moc"
