#pragma once
// The program's command line. One option of its own:
//   --service http://HOST[:PORT]   (or --service=http://HOST[:PORT])
// the music service to ask in place of the one the program was built for, say a station on
// another machine of the household. HOST is a name, an IPv4 address or an IPv6 address in
// brackets; PORT 1 to 65535 (80 when left out); a single "/" may end the value, nothing else may
// follow the port. Anything else on the command line is ignored, as the program always has
// (session managers pass arguments of their own).

#include <QByteArray>

#include "text/Text.h"

namespace lumora {

// Exit code of a run refused for its command line.
inline constexpr int kCommandLineExitCode = 2;

struct CommandLine {
    Text serviceHost;  // "HOST[:PORT]" as the service requests want it; empty: the built-in host
    QByteArray error;  // why the command line was refused, for standard error; empty when taken
};

// Reads argv[1] to argv[argc - 1]; the last --service counts.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage line printed after a refusal.
QByteArray CommandLineUsage();

}  // namespace lumora
