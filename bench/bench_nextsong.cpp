// Time from a click on the next-song button to the player playing (state 3), against the built
// station, repeated over several songs: prints the median and the worst in milliseconds.
// Run on an X server (bench/program_figures.sh gives it a private one).
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include "support/StationProcess.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"

int main(int argc, char** argv) {
    lumora::X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    std::setlocale(LC_NUMERIC, "C");
    lumora::test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    if (!station.Start()) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    lumora::Program program(std::make_unique<lumora::ProgramState>(), station.host());
    program.Start();
    if (!QTest::qWaitForWindowExposed(&program.window())) return 1;
    lumora::PictureButton* next = program.window().音乐播放外形框->下一曲;
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(next, Qt::LeftButton);
        while (program.state().player->GetPlayState() != 3 && clock.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
        QTest::qWait(300);
    }
    std::sort(times.begin(), times.end());
    std::printf("next-song click to playing: median %.1f ms, worst %.1f ms (%zu songs)\n",
                times[times.size() / 2], times.back(), times.size());
    return 0;
}
