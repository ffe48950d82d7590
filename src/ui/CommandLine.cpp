#include "ui/CommandLine.h"

#include <cstring>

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
    if (host.size() < 4 || !host.startsWith('[') || !host.endsWith(']')) return false;
    for (char ch : host.mid(1, host.size() - 2)) {
        const bool hex = IsAsciiDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!hex && ch != ':' && ch != '.') return false;
    }
    return host.count(':') >= 2;
}

// The service host of `value`, or the reason it is refused in `error`.
Text ServiceHostOf(const QByteArray& value, QByteArray& error) {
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

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    const QByteArray withValue = QByteArray(kOption) + '=';
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const QByteArray argument(argv[i]);
        QByteArray value;
        if (argument == kOption) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                result.error = kNeedsValue;
                return result;
            }
            value = argv[++i];
        } else if (argument.startsWith(withValue)) {
            value = argument.mid(withValue.size());
        } else {
            continue;
        }
        result.serviceHost = ServiceHostOf(value, result.error);
        if (!result.error.isEmpty()) {
            result.serviceHost.clear();
            return result;
        }
    }
    return result;
}

QByteArray CommandLineUsage() {
    return "usage: lumora [--service http://HOST:PORT]";
}

}  // namespace lumora
