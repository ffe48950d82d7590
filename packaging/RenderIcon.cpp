// lumora-render-icon: renders the program's SVG icon as square PNG files for the hicolor icon
// theme, at build time, with Qt Svg (no image tools needed on the build machine).
//   lumora-render-icon ICON.svg OUTPUT_DIR SIZE...
// writes OUTPUT_DIR/SIZExSIZE/apps/lumora.png for every SIZE. Exit code 0 when every file was
// written, 1 when the icon cannot be read or a file cannot be written, 2 for a bad command line.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: lumora-render-icon ICON.svg OUTPUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer icon(arguments.at(1));
    if (!icon.isValid()) {
        std::fprintf(stderr, "lumora-render-icon: cannot read %s\n", qUtf8Printable(arguments[1]));
        return 1;
    }
    const QDir output(arguments.at(2));
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        bool isNumber = false;
        const int size = arguments.at(i).toInt(&isNumber);
        if (!isNumber || size < 1 || size > 4096) {
            std::fprintf(stderr, "lumora-render-icon: bad size %s\n", qUtf8Printable(arguments[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            icon.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + QStringLiteral("/lumora.png"));
        if (!output.mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "lumora-render-icon: cannot write %s\n", qUtf8Printable(path));
            return 1;
        }
    }
    return 0;
}
