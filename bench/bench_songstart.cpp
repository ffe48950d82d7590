// A song start over a slow network: the built station behind a relay that adds 0, 50 or 300 ms
// of round-trip time. For each, over several songs: the time from a click on the next-song button
// to the player playing (state 3), the longest pause of the window's event loop in that time (a
// 5 ms timer's longest gap), and the connections the relay saw per song start. Prints one line per
// round-trip time, then whether the goals are met: the longest pause under 50 ms at every delay,
// and the click to first sound at 300 ms no more than six round trips over the time at 0 ms (the
// four requests on one kept-alive connection, then the stream's connection and its request). Run
// on an X server (bench/program_figures.sh gives it a private one).
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include "DelayingProxy.h"
#include "support/StationProcess.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"

namespace {

constexpr int kSongs = 6;
constexpr double kLongestPauseGoalMs = 50;
constexpr int kRoundTripsGoal = 6;

int PortOf(const QByteArray& hostPort) {
    return hostPort.mid(hostPort.lastIndexOf(':') + 1).toInt();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    lumora::X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    std::setlocale(LC_NUMERIC, "C");
    lumora::test::StationProcess station(QStringLiteral(LUMORA_STATION_PROGRAM));
    if (!station.Start()) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    double soundAtNoDelayMs = 0;
    double soundAtLongestDelayMs = 0;
    int longestDelayMs = 0;
    double worstPauseMs = 0;
    for (const int roundTripMs : {0, 50, 300}) {
        lumora::bench::DelayingProxy proxy(PortOf(station.host()), roundTripMs);
        if (!proxy.Start()) return 1;
        lumora::Program program(std::make_unique<lumora::ProgramState>(), proxy.HostPort());
        program.Start();
        if (!QTest::qWaitForWindowExposed(&program.window())) return 1;
        lumora::PictureButton* next = program.window().音乐播放外形框->下一曲;

        // The event loop's pulse: the longest gap between two ticks of a 5 ms timer.
        QElapsedTimer pulse;
        qint64 longestGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, pulse.nsecsElapsed());
            pulse.restart();
        });

        std::vector<double> toSound, pauses, connections;
        for (int i = 0; i < kSongs; ++i) {
            const int connectionsBefore = proxy.Connections();
            longestGapNs = 0;
            pulse.start();
            ticker.start();
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(next, Qt::LeftButton);
            while (program.state().player->GetPlayState() != 3 && clock.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            toSound.push_back(clock.nsecsElapsed() / 1e6);
            ticker.stop();
            pauses.push_back(longestGapNs / 1e6);
            connections.push_back(proxy.Connections() - connectionsBefore);
            QTest::qWait(300);
        }
        std::printf(
            "round trip %3d ms: click to first sound median %.0f ms (worst %.0f), longest "
            "event-loop pause median %.1f ms (worst %.1f), connections per start %.0f (%d songs)\n",
            roundTripMs, Median(toSound), *std::max_element(toSound.begin(), toSound.end()),
            Median(pauses), *std::max_element(pauses.begin(), pauses.end()), Median(connections),
            kSongs);
        std::fflush(stdout);
        if (roundTripMs == 0) soundAtNoDelayMs = Median(toSound);
        soundAtLongestDelayMs = Median(toSound);
        longestDelayMs = roundTripMs;
        worstPauseMs = std::max(worstPauseMs, *std::max_element(pauses.begin(), pauses.end()));
    }
    const double roundTrips = (soundAtLongestDelayMs - soundAtNoDelayMs) / longestDelayMs;
    std::printf("goal longest pause under %.0f ms: %s (worst %.1f ms)\n", kLongestPauseGoalMs,
                worstPauseMs < kLongestPauseGoalMs ? "met" : "missed", worstPauseMs);
    std::printf("goal click to first sound at %d ms at most %d round trips over 0 ms: %s (%.2f)\n",
                longestDelayMs, kRoundTripsGoal, roundTrips <= kRoundTripsGoal ? "met" : "missed",
                roundTrips);
    return 0;
}
