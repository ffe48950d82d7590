// The desktop lyrics strip in a process of its own, for tests that need it on an X display other
// than their own (an XWayland server of a nested compositor). It makes the strip as the program
// does (LyricsWindow::Create, 600 x 150 at the bottom of the screen), gives it a line of large
// letters, saves its picture and then answers on its standard output:
//
//   xwayland_strip_host PICTURE.png
// Output lines: "ready ID" once the strip is shown (ID: its X window, decimal), "at LEFT TOP" for
// each "where" asked (the strip's place as the program knows it). Input lines: "where",
// "progress PERCENT" (the line highlighted that far: a new picture), "hide", "show", "quit".
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>

#include "lyrics/LyricsWindow.h"
#include "platform/CodePage.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: xwayland_strip_host PICTURE.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    lumora::LyricsWindow strip;
    if (!strip.Create(600, 150)) {
        std::fprintf(stderr, "the strip could not be made\n");
        return 1;
    }
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(lumora::StringToText(QStringLiteral("国 Hi")));
    if (!strip.Picture().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "the picture could not be saved\n");
        return 1;
    }
    std::printf("ready %llu\n", static_cast<unsigned long long>(strip.GetHandle()->winId()));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            application.quit();
            return;
        }
        pending.append(chunk, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "where") {
                std::printf("at %d %d\n", strip.GetLeft(), strip.GetTop());
            } else if (line.startsWith("progress ")) {
                strip.SetText(lumora::StringToText(QStringLiteral("国 Hi")), line.mid(9).toInt());
            } else if (line == "hide") {
                strip.Hide();
            } else if (line == "show") {
                strip.Show();
            } else if (line == "quit") {
                application.quit();
            }
        }
    });
    return application.exec();
}
