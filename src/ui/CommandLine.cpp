/*
 * Turns the program's arguments into a CommandLine: ParseArguments walks them once, with
 * ServiceHostOf and HotKeyOf checking option values and reporting a refusal through an error
 * out-parameter, ActionNamed collecting actions, and toolkit options passing through. The first
 * refusal ends the parse with `error` set, and anything gathered before it stays in the returned
 * value. ParseCommandLine adapts argc and argv, and the remaining functions return the fixed
 * usage, help and version texts.
 */
#include "ui/CommandLine.h"

#include <cstring>
#include <optional>

namespace lumora {

namespace {

constexpr char kOption[] = "--service";
constexpr char kScheme[] = "http://";
constexpr char kNeedsValue[] = "--service needs a value, http://HOST:PORT";

bool IsAsciiDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// A DNS name or an IPv4 address: letters, digits, '-', '_' and '.'.
bool IsPlainHost(const QByteArray& host) {
    if (host.isEmpty()) return false;
    for (char ch : host) {
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (!letter && !IsAsciiDigit(ch) && ch != '-' && ch != '_' && ch != '.') return false;
    }
    return true;
}

// "[...]" holding hexadecimal digits, ':' and '.' (an IPv4 tail).
bool IsBracketedIpv6(const QByteArray& host) {
    // "[::]" is the shortest form that can pass, hence the size of at least four.
    if (host.size() < 4 || !host.startsWith('[') || !host.endsWith(']')) return false;
    for (char ch : host.mid(1, host.size() - 2)) {
        const bool hex = IsAsciiDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!hex && ch != ':' && ch != '.') return false;
    }
    return host.count(':') >= 2;
}

// The service host of `value`, or the reason it is refused in `error`.
Text ServiceHostOf(const QByteArray& value, QByteArray& error) {
    // Every later refusal starts with the option and its value quoted.
    const QByteArray quoted = "--service \"" + value + "\": ";
    if (value.isEmpty()) {
        error = kNeedsValue;
        return {};
    }
    if (!value.toLower().startsWith(kScheme)) {
        error = quoted + "the service is reached by plain HTTP; write http://HOST:PORT";
        return {};
    }
    QByteArray authority = value.mid(static_cast<qsizetype>(std::strlen(kScheme)));
    // One trailing slash is allowed and dropped; a second one would count as a path.
    if (authority.endsWith('/')) authority.chop(1);
    if (authority.contains('/') || authority.contains('?') || authority.contains('#')) {
        error = quoted + "nothing may follow HOST:PORT (no path, query or fragment)";
        return {};
    }
    if (authority.contains('@')) {
        error = quoted + "a user name or password is not supported";
        return {};
    }
    // The port follows the last ':' that is not inside an IPv6 address's brackets.
    const qsizetype bracket = authority.lastIndexOf(']');
    const qsizetype colon = authority.lastIndexOf(':');
    // Example: "[::1]:80" has its last ']' at 4 and last ':' at 5, so the port is "80"; in "[::1]"
    // the last ':' at 2 lies before the bracket at 4, so there is no port and the whole text is
    // the host. With no bracket, lastIndexOf gives -1 and any colon counts.
    const bool hasPort = colon >= 0 && colon > bracket;
    const QByteArray host = hasPort ? authority.left(colon) : authority;
    if (host.isEmpty()) {
        error = quoted + "no host";
        return {};
    }
    if (!IsPlainHost(host) && !IsBracketedIpv6(host)) {
        error = quoted + "\"" + host + "\" is not a host name or address";
        return {};
    }
    if (hasPort) {
        const QByteArray port = authority.mid(colon + 1);
        // At most five digits, checked before toInt, so the number cannot overflow; "0" and
        // "65536" still fail the range test.
        bool digits = !port.isEmpty() && port.size() <= 5;
        for (char ch : port)
            digits = digits && IsAsciiDigit(ch);
        if (!digits || port.toInt() < 1 || port.toInt() > 65535) {
            error = quoted + "the port must be a number from 1 to 65535";
            return {};
        }
    }
    return authority;
}

// Options of the session manager and the X toolkit that come with a value of their own.
bool IsToolkitOptionWithValue(const QByteArray& argument) {
    static const char* const kNames[] = {
        "-session",      "-name",        "-display",       "-style",      "-title",
        "-font",         "-geometry",    "-platform",      "-stylesheet", "-qwindowgeometry",
        "-qwindowtitle", "-qwindowicon", "-platformtheme", "-plugin"};
    // Exact matches only; "-style=fusion" is not listed and is refused later as an unknown option.
    for (const char* name : kNames) {
        if (argument == name) return true;
    }
    return false;
}

bool IsToolkitFlag(const QByteArray& argument) {
    return argument == "-reverse" || argument == "-sync" || argument == "-nograb" ||
           argument == "-dograb";
}

std::optional<ProgramAction> ActionNamed(const QByteArray& argument) {
    if (argument == "--toggle-window") return ProgramAction::ToggleWindow;
    if (argument == "--next") return ProgramAction::Next;
    if (argument == "--play-pause") return ProgramAction::PlayPause;
    if (argument == "--show-lyrics") return ProgramAction::ShowLyrics;
    if (argument == "--quit") return ProgramAction::Quit;
    return std::nullopt;
}

// The key of a --hot-key value without its modifiers: one the global hot key offers, or
// Qt::Key_unknown.
Qt::Key HotKeyNamed(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    // One letter or digit, matched after lowering: "q" and "Q" both give Qt::Key_Q.
    if (lower.size() == 1) {
        const char ch = lower.at(0);
        if (ch >= 'a' && ch <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (ch - 'a'));
        if (IsAsciiDigit(ch)) return static_cast<Qt::Key>(Qt::Key_0 + (ch - '0'));
    }
    if (lower.size() >= 2 && lower.size() <= 3 && lower.startsWith('f')) {
        bool number = false;
        const int n = lower.mid(1).toInt(&number);
        // Two or three characters after lowering: "f9" gives Key_F9 and "F12" Key_F12, and "f01"
        // also reads as F1. The second character must be a digit, so only "f" followed by digits
        // is read; "f13" falls through to the table and is refused, and a lone "f" was taken above
        // as the letter.
        if (number && n >= 1 && n <= 12 && IsAsciiDigit(lower.at(1)))
            return static_cast<Qt::Key>(Qt::Key_F1 + (n - 1));
    }
    static const struct {
        const char* name;
        Qt::Key key;
    } kKeys[] = {{"home", Qt::Key_Home},         {"end", Qt::Key_End},
                 {"insert", Qt::Key_Insert},     {"delete", Qt::Key_Delete},
                 {"pageup", Qt::Key_PageUp},     {"page_up", Qt::Key_PageUp},
                 {"pagedown", Qt::Key_PageDown}, {"page_down", Qt::Key_PageDown},
                 {"pause", Qt::Key_Pause}};
    for (const auto& entry : kKeys) {
        // Names are compared after lowering, so "PageUp" and "PAGE_UP" both match.
        if (lower == entry.name) return entry.key;
    }
    return Qt::Key_unknown;
}

// The choice a --hot-key value names, or the reason it is refused in `error`.
HotKeyChoice HotKeyOf(const QByteArray& value, QByteArray& error) {
    HotKeyChoice choice;
    // "none" in any case asks for no hot key.
    if (value.toLower() == "none") {
        choice.none = true;
        return choice;
    }
    // All parts but the last are modifiers and the last is the key: "Ctrl+Shift+F9" gives Control
    // and Shift with F9. A repeated modifier is harmless, and "Ctrl++" fails because its middle
    // part is empty.
    const QList<QByteArray> parts = value.split('+');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray modifier = parts.at(i).toLower();
        if (modifier == "ctrl" || modifier == "control") {
            choice.modifiers |= Qt::ControlModifier;
        } else if (modifier == "shift") {
            choice.modifiers |= Qt::ShiftModifier;
        } else if (modifier == "alt") {
            choice.modifiers |= Qt::AltModifier;
        } else if (modifier == "super" || modifier == "meta") {
            choice.modifiers |= Qt::MetaModifier;
        } else {
            error = "--hot-key \"" + value + "\": \"" + parts.at(i) +
                    "\" is not a modifier (Ctrl, Shift, Alt, Super)";
            return {};
        }
    }
    choice.key = HotKeyNamed(parts.isEmpty() ? QByteArray() : parts.last());
    if (choice.key == Qt::Key_unknown) {
        error = "--hot-key \"" + value +
                "\": the key must be Home, End, Insert, Delete, PageUp, PageDown, Pause, F1 to "
                "F12, a letter or a digit, or none";
        return {};
    }
    return choice;
}

}  // namespace

CommandLine ParseArguments(const QList<QByteArray>& arguments) {
    CommandLine result;
    // The "=" forms are matched by prefix, so the value is everything after the sign, possibly
    // empty.
    const QByteArray serviceWithValue = QByteArray(kOption) + '=';
    const QByteArray hotKeyOption = "--hot-key";
    const QByteArray hotKeyWithValue = hotKeyOption + '=';
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        const bool lastOne = i + 1 >= arguments.size();
        // Takes both "--service VALUE" and "--service=VALUE"; a later --service replaces an
        // earlier one, as a later --hot-key does.
        if (argument == kOption || argument.startsWith(serviceWithValue)) {
            QByteArray value;
            if (argument == kOption) {
                if (lastOne) {
                    result.error = kNeedsValue;
                    return result;
                }
                // The next argument is taken as the value even when it starts with '-'.
                value = arguments.at(++i);
            } else {
                value = argument.mid(serviceWithValue.size());
            }
            result.serviceHost = ServiceHostOf(value, result.error);
            // ServiceHostOf reports failure only through `error`; the host is cleared so a refused
            // value is never returned with it.
            if (!result.error.isEmpty()) {
                result.serviceHost.clear();
                return result;
            }
        } else if (argument == hotKeyOption || argument.startsWith(hotKeyWithValue)) {
            QByteArray value;
            if (argument == hotKeyOption) {
                if (lastOne) {
                    result.error = "--hot-key needs a value, a key such as F9, or none";
                    return result;
                }
                value = arguments.at(++i);
            } else {
                value = argument.mid(hotKeyWithValue.size());
            }
            const HotKeyChoice choice = HotKeyOf(value, result.error);
            if (!result.error.isEmpty()) return result;
            result.hotKey = choice;
        } else if (const std::optional<ProgramAction> action = ActionNamed(argument)) {
            // Actions keep their order, repeats included.
            result.actions.append(*action);
        } else if (argument == "--help" || argument == "-h") {
            result.help = true;
        } else if (argument == "--version") {
            result.version = true;
        } else if (IsToolkitOptionWithValue(argument)) {
            // Skips the option's value too; if the option is the last argument, the loop simply
            // ends.
            ++i;  // the session manager's or the toolkit's, with its value
        } else if (IsToolkitFlag(argument) || !argument.startsWith('-') || argument == "-") {
            continue;
        } else {
            // Any other dash argument ends the parse; flags set earlier, such as help, stay in the
            // result.
            result.error = "unknown option \"" + argument + "\"";
            return result;
        }
    }
    return result;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    QList<QByteArray> arguments;
    // Starts at 1 to skip the program name, and stops at the first null entry or when argv is
    // null.
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.append(QByteArray(argv[i]));
    return ParseArguments(arguments);
}

QByteArray CommandLineUsage() {
    return "usage: lumora [--service http://HOST:PORT] [--hot-key=KEY|none]\n"
           "              [--toggle-window] [--next] [--play-pause] [--show-lyrics] [--quit]\n"
           "              [--help] [--version]";
}

QByteArray CommandLineHelp() {
    return CommandLineUsage() +
           "\n\n"
           "Plays the channels of a personal music radio, with the lyrics in step in the window\n"
           "and in a lyrics strip on the desktop.\n"
           "\n"
           "  --service http://HOST:PORT  ask this music service instead of the built-in one\n"
           "  --hot-key=KEY               the global key that hides and shows the window\n"
           "                              (Home unless told): Home, End, Insert, Delete, PageUp,\n"
           "                              PageDown, Pause, F1 to F12, a letter or a digit, after\n"
           "                              any of Ctrl+, Shift+, Alt+, Super+; none: no key\n"
           "  --toggle-window             hide the window, or show it again (what the key does)\n"
           "  --next                      play the next song\n"
           "  --play-pause                pause the song, or go on playing\n"
           "  --show-lyrics               show the desktop lyrics strip\n"
           "  --quit                      close the program, saving its settings and favourites\n"
           "  -h, --help                  print this help and exit\n"
           "  --version                   print the version and exit\n"
           "\n"
           "Only one copy runs at a time: started again, the program hands the actions to the\n"
           "copy already running and exits; with no action, that copy's window comes to the\n"
           "front.\n";
}

QByteArray VersionText() {
    // LUMORA_VERSION must expand to a string literal, joined to the others at compile time.
    return "lumora " LUMORA_VERSION "\n";
}

}  // namespace lumora
