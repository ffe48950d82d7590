// The program's entry: exit code 0; 2 for a refused command line (see ui/CommandLine.h); 1 when
// the copy already running did not take a later start's command line.
#include <QApplication>
#include <clocale>
#include <cstdio>

#include "desktop/BundledStation.h"
#include "desktop/SingleInstance.h"
#include "desktop/TrayIcon.h"
#include "service/RadioService.h"
#include "ui/Assets.h"
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"
#include "ui/Platform.h"
#include "ui/Program.h"
#include "ui/ProgramActions.h"

int main(int argc, char** argv) {
    const lumora::CommandLine commandLine = lumora::ParseCommandLine(argc, argv);
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "lumora: %s\n%s\n", commandLine.error.constData(),
                     lumora::CommandLineUsage().constData());
        return lumora::kCommandLineExitCode;
    }
    if (commandLine.help || commandLine.version) {
        std::fputs(commandLine.help ? lumora::CommandLineHelp().constData()
                                    : lumora::VersionText().constData(),
                   stdout);
        return 0;
    }
    // The window's X11 class whatever the name the program was started by: the desktop entry's
    // StartupWMClass names it.
    QCoreApplication::setApplicationName(QStringLiteral("lumora"));
    lumora::X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    // The application id: the desktop entry's name, which the desktop's portals go by.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lumora.lumora"));
    // The media player's library refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    application.setQuitOnLastWindowClosed(false);

    lumora::SingleInstance instance;
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words << QByteArray(argv[i]);
    QByteArray why;
    switch (instance.Claim(words, &why)) {
        case lumora::SingleInstance::Role::HandedOver:
            if (!commandLine.serviceHost.isEmpty()) {
                std::fputs(
                    "lumora: the copy already running keeps its service; --service counts "
                    "when the program starts\n",
                    stderr);
            }
            return 0;
        case lumora::SingleInstance::Role::Failed:
            std::fprintf(stderr, "lumora: %s\n", why.constData());
            return 1;
        default:
            break;
    }
    // No copy runs that could be closed.
    if (commandLine.actions.contains(lumora::ProgramAction::Quit)) return 0;

    // Started before the window asks the service anything; stopped once the window is gone.
    lumora::BundledStation station;
    if (commandLine.serviceHost.isEmpty()) station.StartWhenNoneAnswers(lumora::ServiceHost());
    {
        lumora::Program program(std::make_unique<lumora::ProgramState>(), commandLine.serviceHost);
        if (commandLine.hotKey) program.SetHotKey(*commandLine.hotKey);
        lumora::ProgramActions actions(program);
        program.Start();
        // A close during the created handler (its waits let a stop signal in) has ended the run
        // before the event loop began.
        if (!program.Closed()) {
            lumora::TrayIcon tray(lumora::WindowIcon(), program.window().windowTitle());
            QObject::connect(&program.window(), &QWidget::windowTitleChanged, &tray,
                             &lumora::TrayIcon::SetToolTip);
            actions.Attach(tray);
            instance.SetReceiver([&actions](const QList<QByteArray>& handedOver) {
                actions.RunHandedOver(lumora::ParseArguments(handedOver));
            });
            actions.RunAtStart(commandLine);
            if (!program.Closed()) application.exec();
            instance.SetReceiver({});
        }
    }
    // The run is over: a new start is a new copy, and finds no station of ours to lean on.
    station.Stop();
    instance.Release();
    return 0;
}
