// Build step: renders the welcome page's side picture ahead, at the size the page shows it and
// at pixel ratios 1 and 2, so that a start draws no SVG before its first paint; and the
// program's icon (100) as PNG files for the desktop's icon theme, qarvel-wizard-SIZE.png.
// Usage: prerender_artwork OUTPUT_FOLDER ICON_SIZE...

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

#include "app/artwork.h"
#include "app/welcome_page.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: prerender_artwork OUTPUT_FOLDER ICON_SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using qarvel::CPspWelcome;
    const QSize size = CPspWelcome::SidePictureSize();
    for (const int ratio : {1, 2}) {
        const QImage picture = qarvel::RenderCovering(CPspWelcome::kSideBitmap, size, ratio);
        const QString name = qarvel::PrerenderedFileName(CPspWelcome::kSideBitmap, ratio);
        QFile file(QString::fromLocal8Bit(argv[1]) + "/" + name);
        if (picture.isNull() || !file.open(QIODevice::WriteOnly) ||
            file.write(qarvel::PrerenderedFile(picture, size)) < 0) {
            std::fprintf(stderr, "prerender_artwork: cannot write %s\n",
                         qPrintable(file.fileName()));
            return 1;
        }
    }
    QSvgRenderer icon(QStringLiteral(":/res/100.svg"));
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        const QString path =
            QString::fromLocal8Bit(argv[1]) + QString("/qarvel-wizard-%1.png").arg(side);
        if (side <= 0 || !icon.isValid() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "prerender_artwork: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
