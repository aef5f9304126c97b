// Renders the window icon's PNG files from the drawing, so that the host shows
// its icon without loading an SVG plug-in at start. Run it again when
// assets/icons/kelvora.svg changes:
//   cmake --build build --target render_window_icon
//   QT_QPA_PLATFORM=offscreen build/host/render_window_icon assets/icons/kelvora.svg assets/icons
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <output folder>\n", argv[0]);
        return 2;
    }
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The sizes task bars and window switchers ask for most; others scale from the nearest.
    for (const int side : {32, 64, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter);
        painter.end();
        const QString file = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("kelvora-%1.png").arg(side));
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
