// The program's entry: exit code 0, or 2 for a refused command line (see ui/CommandLine.h).
#include <QApplication>
#include <clocale>
#include <cstdio>

#include "ui/CommandLine.h"
#include "ui/Platform.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    const lumora::CommandLine commandLine = lumora::ParseCommandLine(argc, argv);
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "lumora: %s\n%s\n", commandLine.error.constData(),
                     lumora::CommandLineUsage().constData());
        return lumora::kCommandLineExitCode;
    }
    // The window's X11 class whatever the name the program was started by: the desktop entry's
    // StartupWMClass names it.
    QCoreApplication::setApplicationName(QStringLiteral("lumora"));
    lumora::X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    // The media player's library refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    application.setQuitOnLastWindowClosed(false);
    {
        lumora::Program program(std::make_unique<lumora::ProgramState>(), commandLine.serviceHost);
        program.Start();
        // A close during the created handler (its waits let a stop signal in) has ended the run
        // before the event loop began.
        if (!program.Closed()) application.exec();
    }
    return 0;
}
