// The program's entry: no arguments of its own, exit code 0.
#include <QApplication>
#include <clocale>

#include "ui/Platform.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    lumora::X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    // The media player's library refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    application.setQuitOnLastWindowClosed(false);
    {
        lumora::Program program;
        program.Start();
        // A close during the created handler (its waits let a stop signal in) has ended the run
        // before the event loop began.
        if (!program.Closed()) application.exec();
    }
    return 0;
}
