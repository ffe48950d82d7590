// The program's command line as read before the application starts: the forms of --service
// that are taken and the service host they give; the actions, in order; the hot key chosen;
// --help and --version; arguments of the session manager and the X toolkit pass by untouched,
// any other option is refused. The refused --service forms are run against the built program in
// tst_program_service, the rest in tst_program_desktop.
#include <QTest>
#include <vector>

#include "ui/CommandLine.h"

using lumora::ParseCommandLine;

namespace {

// Builds argv the way main receives it: the program name first, then each argument, then a null
// pointer. argc counts everything but that null, so {"--next"} gives argc 2. The pointers point
// into the QByteArrays of `arguments`, which is held by reference and so outlives the call.
lumora::CommandLine Parse(const QList<QByteArray>& arguments) {
    std::vector<const char*> argv{"lumora"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    // The trailing null keeps the C rule that argv[argc] is a null pointer, so a parser that walks
    // to the null stops where one that counts argc does.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

// Each slot with a _data twin runs once per row added there, and QFETCH reads that row's columns
// by name and type.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void serviceTaken_data();
    void serviceTaken();
    void actionsInOrder_data();
    void actionsInOrder();
    void hotKeyChosen_data();
    void hotKeyChosen();
    void helpAndVersion_data();
    void helpAndVersion();
    void refused_data();
    void refused();
    void usageNamesEveryOption();
};

// An empty expected host means that without --service, serviceHost stays empty rather than
// spelling out a built-in host. The taken forms drop the scheme (in any case) and one closing
// slash, give a bare host when no port is written, and keep IPv6 brackets.
void CommandLineTest::serviceTaken_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("serviceHost");

    QTest::newRow("no arguments: the built-in host") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("host and port") << QList<QByteArray>{"--service", "http://192.168.1.20:18765"}
                                   << QByteArray("192.168.1.20:18765");
    QTest::newRow("written with =")
        << QList<QByteArray>{"--service=http://music.home:8080"} << QByteArray("music.home:8080");
    QTest::newRow("no port: the host alone, port 80")
        << QList<QByteArray>{"--service", "http://radio-box"} << QByteArray("radio-box");
    QTest::newRow("one closing slash")
        << QList<QByteArray>{"--service", "http://10.0.0.5:1/"} << QByteArray("10.0.0.5:1");
    QTest::newRow("scheme in capitals")
        << QList<QByteArray>{"--service", "HTTP://host:65535"} << QByteArray("host:65535");
    QTest::newRow("IPv6 address in brackets")
        << QList<QByteArray>{"--service", "http://[fe80::1]:18765"}
        << QByteArray("[fe80::1]:18765");
    // Options are read left to right, so a later --service replaces an earlier one, whether it is
    // written as two words or with "=".
    QTest::newRow("the last --service counts")
        << QList<QByteArray>{"--service", "http://first:1", "--service=http://second:2"}
        << QByteArray("second:2");
    // "-session 1234abcd" and "-name x" pass without an error, and the words after them are not
    // taken as options or as the service.
    QTest::newRow("a session manager's arguments pass by")
        << QList<QByteArray>{"-session", "1234abcd", "--service", "http://host:9", "-name", "x"}
        << QByteArray("host:9");
    QTest::newRow("other arguments alone change nothing")
        << QList<QByteArray>{"-session", "1234abcd", "-reverse"} << QByteArray();
}

// The error is checked first, so a refused row fails with its message rather than with a
// mismatched host.
void CommandLineTest::serviceTaken() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, serviceHost);
    const lumora::CommandLine commandLine = Parse(arguments);
    QCOMPARE(commandLine.error, QByteArray());
    QCOMPARE(commandLine.serviceHost, serviceHost);
}

// Actions form a list, not a set. Each action option appends in the order met, so "--next" twice
// gives two Next entries, and a session manager's "-session s1" between them leaves the list
// untouched.
void CommandLineTest::actionsInOrder_data() {
    using lumora::ProgramAction;
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QList<ProgramAction>>("actions");
    QTest::newRow("no action") << QList<QByteArray>{"--service", "http://h:1"}
                               << QList<ProgramAction>{};
    QTest::newRow("--toggle-window") << QList<QByteArray>{"--toggle-window"}
                                     << QList<ProgramAction>{ProgramAction::ToggleWindow};
    QTest::newRow("--next") << QList<QByteArray>{"--next"}
                            << QList<ProgramAction>{ProgramAction::Next};
    QTest::newRow("--play-pause") << QList<QByteArray>{"--play-pause"}
                                  << QList<ProgramAction>{ProgramAction::PlayPause};
    QTest::newRow("--show-lyrics")
        << QList<QByteArray>{"--show-lyrics"} << QList<ProgramAction>{ProgramAction::ShowLyrics};
    QTest::newRow("--quit") << QList<QByteArray>{"--quit"}
                            << QList<ProgramAction>{ProgramAction::Quit};
    QTest::newRow("several, in the order given, repeats kept")
        << QList<QByteArray>{"--show-lyrics", "--next", "-session", "s1", "--next", "--quit"}
        << QList<ProgramAction>{ProgramAction::ShowLyrics, ProgramAction::Next, ProgramAction::Next,
                                ProgramAction::Quit};
}

void CommandLineTest::actionsInOrder() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QList<lumora::ProgramAction>, actions);
    const lumora::CommandLine commandLine = Parse(arguments);
    QCOMPARE(commandLine.error, QByteArray());
    QVERIFY(commandLine.actions == actions);
    // Actions alone never set help or version.
    QVERIFY(!commandLine.help && !commandLine.version);
}

// `given` says whether hotKey holds a value at all and `none` whether the key was switched off.
// Key and modifiers are compared as ints.
void CommandLineTest::hotKeyChosen_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("none");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // With no --hot-key, hotKey is empty. The test then reads a default HotKeyChoice, which this
    // row expects to hold Home, no modifiers and none false.
    QTest::newRow("not given: Home stays")
        << QList<QByteArray>{} << false << false << int(Qt::Key_Home) << 0;
    QTest::newRow("F9") << QList<QByteArray>{"--hot-key=F9"} << true << false << int(Qt::Key_F9)
                        << 0;
    QTest::newRow("value as the next word")
        << QList<QByteArray>{"--hot-key", "End"} << true << false << int(Qt::Key_End) << 0;
    // In the "none" rows the key column is filler: hotKeyChosen skips key and modifiers when none
    // is true.
    QTest::newRow("none switches it off")
        << QList<QByteArray>{"--hot-key=none"} << true << true << int(Qt::Key_Home) << 0;
    QTest::newRow("NONE in capitals")
        << QList<QByteArray>{"--hot-key=NONE"} << true << true << int(Qt::Key_Home) << 0;
    // Modifier names match in any case, and so does the key letter: "l" gives Qt::Key_L. The
    // modifiers are OR-ed together, so Ctrl+Alt gives ControlModifier | AltModifier.
    QTest::newRow("modifiers in any case")
        << QList<QByteArray>{"--hot-key=ctrl+Alt+l"} << true << false << int(Qt::Key_L)
        << int(Qt::ControlModifier | Qt::AltModifier);
    // Super is read as Qt::MetaModifier.
    QTest::newRow("Super and Shift with a digit")
        << QList<QByteArray>{"--hot-key=Super+Shift+7"} << true << false << int(Qt::Key_7)
        << int(Qt::MetaModifier | Qt::ShiftModifier);
    QTest::newRow("page down, two spellings")
        << QList<QByteArray>{"--hot-key=Page_Down"} << true << false << int(Qt::Key_PageDown) << 0;
    QTest::newRow("F12, the last function key")
        << QList<QByteArray>{"--hot-key=f12"} << true << false << int(Qt::Key_F12) << 0;
    // A later --hot-key overrides an earlier "none", leaving Pause with none false.
    QTest::newRow("the last one counts") << QList<QByteArray>{"--hot-key=none", "--hot-key=Pause"}
                                         << true << false << int(Qt::Key_Pause) << 0;
}

void CommandLineTest::hotKeyChosen() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(bool, given);
    QFETCH(bool, none);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const lumora::CommandLine commandLine = Parse(arguments);
    QCOMPARE(commandLine.error, QByteArray());
    QCOMPARE(commandLine.hotKey.has_value(), given);
    // value_or lets the same checks run on every row, the "not given" row included.
    const lumora::HotKeyChoice choice = commandLine.hotKey.value_or(lumora::HotKeyChoice{});
    QCOMPARE(choice.none, none);
    if (!none) {
        QCOMPARE(int(choice.key), key);
        QCOMPARE(int(choice.modifiers), modifiers);
    }
}

// -h is the short form of --help. Help given among actions still parses without an error.
void CommandLineTest::helpAndVersion_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::newRow("--help") << QList<QByteArray>{"--help"} << true << false;
    QTest::newRow("-h") << QList<QByteArray>{"-h"} << true << false;
    QTest::newRow("--version") << QList<QByteArray>{"--version"} << false << true;
    QTest::newRow("--help among actions") << QList<QByteArray>{"--next", "--help"} << true << false;
}

void CommandLineTest::helpAndVersion() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);
    const lumora::CommandLine commandLine = Parse(arguments);
    QCOMPARE(commandLine.error, QByteArray());
    QCOMPARE(commandLine.help, help);
    QCOMPARE(commandLine.version, version);
}

// `reason` is a fragment matched with contains, so the text around it may vary. "--hot-key" as the
// last word has no value, while "--hot-key=" has an empty one and gets the key message. "Ctrl+"
// also gets the key message, not the modifier one, since the empty part after the plus is read as
// the key.
void CommandLineTest::refused_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("unknown long option")
        << QList<QByteArray>{"--verbose"} << QByteArray("unknown option \"--verbose\"");
    // An unknown option after a valid action still refuses the whole command line.
    QTest::newRow("unknown short option")
        << QList<QByteArray>{"--next", "-x"} << QByteArray("unknown option \"-x\"");
    QTest::newRow("an action misspelt")
        << QList<QByteArray>{"--toggle"} << QByteArray("unknown option \"--toggle\"");
    QTest::newRow("--hot-key without a value")
        << QList<QByteArray>{"--hot-key"} << QByteArray("--hot-key needs a value");
    QTest::newRow("--hot-key with an empty value")
        << QList<QByteArray>{"--hot-key="} << QByteArray("the key must be");
    QTest::newRow("a key the hot key does not offer")
        << QList<QByteArray>{"--hot-key=Escape"} << QByteArray("the key must be");
    QTest::newRow("F13") << QList<QByteArray>{"--hot-key=F13"} << QByteArray("the key must be");
    QTest::newRow("an unknown modifier")
        << QList<QByteArray>{"--hot-key=Hyper+Home"} << QByteArray("is not a modifier");
    QTest::newRow("a modifier alone")
        << QList<QByteArray>{"--hot-key=Ctrl+"} << QByteArray("the key must be");
}

void CommandLineTest::refused() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, reason);
    const lumora::CommandLine commandLine = Parse(arguments);
    // The parser's own error text is the failure message, so a mismatch shows what it actually
    // said.
    QVERIFY2(commandLine.error.contains(reason), commandLine.error.constData());
}

// The help text must begin with the usage text, and both must name every option listed. The
// version text must start with "lumora " and end in a newline.
void CommandLineTest::usageNamesEveryOption() {
    const QByteArray help = lumora::CommandLineHelp();
    QVERIFY(help.startsWith(lumora::CommandLineUsage()));
    for (const char* option : {"--service", "--hot-key", "--toggle-window", "--next",
                               "--play-pause", "--show-lyrics", "--quit", "--help", "--version"}) {
        QVERIFY2(lumora::CommandLineUsage().contains(option), option);
        QVERIFY2(help.contains(option), option);
    }
    QVERIFY(lumora::VersionText().startsWith("lumora ") && lumora::VersionText().endsWith("\n"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
