#pragma once
// The program's command line.
//   --service http://HOST[:PORT]   (or --service=http://HOST[:PORT])
// the music service to ask in place of the one the program was built for, say a station on
// another machine of the household. HOST is a name, an IPv4 address or an IPv6 address in
// brackets; PORT 1 to 65535 (80 when left out); a single "/" may end the value, nothing else may
// follow the port.
//   --hot-key=KEY | --hot-key=none (or --hot-key KEY)
// the global key that hides and shows the window in place of Home, or none at all. KEY is a key
// the hot key offers (Home, End, Insert, Delete, PageUp, PageDown, Pause, F1 to F12, a letter or a
// digit), after any of Ctrl+, Shift+, Alt+ and Super+ (any case).
//   --toggle-window, --next, --play-pause, --show-lyrics, --quit
// actions, done in the order given by the copy of the program that runs the window (a second
// start hands them over, see desktop/SingleInstance.h).
//   -h, --help and --version print and end the run with exit code 0.
// Anything else that starts with "-" is refused (exit code 2), except the options a session
// manager or the X toolkit passes (-session ID, -name NAME, -display DISPLAY and the like), which
// pass by untouched; so do words that are not options.

#include <QtCore/qnamespace.h>
#include <QByteArray>
#include <QList>
#include <optional>

#include "text/Text.h"

namespace lumora {

// What the window's copy of the program is asked to do.
enum class ProgramAction { ToggleWindow, Next, PlayPause, ShowLyrics, Quit };

// The global key chosen on the command line; `none`: no global key at all.
struct HotKeyChoice {
    bool none = false;
    Qt::Key key = Qt::Key_Home;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool operator==(const HotKeyChoice&) const = default;
};

// Exit code of a run refused for its command line.
inline constexpr int kCommandLineExitCode = 2;

struct CommandLine {
    Text serviceHost;  // "HOST[:PORT]" as the service requests want it; empty: the built-in host
    QByteArray error;  // why the command line was refused, for standard error; empty when taken
    bool help = false;
    bool version = false;
    QList<ProgramAction> actions;        // in the order given
    std::optional<HotKeyChoice> hotKey;  // absent: Home
};

// Reads argv[1] to argv[argc - 1]; the last --service and the last --hot-key count. The first
// refused argument ends the reading.
CommandLine ParseCommandLine(int argc, const char* const* argv);
// The same for a list of arguments (the program's name not among them).
CommandLine ParseArguments(const QList<QByteArray>& arguments);

// The usage line printed after a refusal.
QByteArray CommandLineUsage();
// What --help prints.
QByteArray CommandLineHelp();
// What --version prints.
QByteArray VersionText();

}  // namespace lumora
