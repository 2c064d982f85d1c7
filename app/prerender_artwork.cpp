// Build step: renders the welcome page's side picture ahead, at the size the page shows it and
// at pixel ratios 1 and 2, so that a start draws no SVG before its first paint.
// Usage: prerender_artwork OUTPUT_FOLDER

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/artwork.h"
#include "app/welcome_page.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prerender_artwork OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using qarvel::CPspWelcome;
    const QSize size = CPspWelcome::SidePictureSize();
    for (const int ratio : {1, 2}) {
        const QImage picture = qarvel::RenderCovering(CPspWelcome::kSideBitmap, size, ratio);
        // The resource name without its ":/prerendered/" prefix.
        const QString name =
            qarvel::PrerenderedName(CPspWelcome::kSideBitmap, ratio).section('/', -1);
        QFile file(QString::fromLocal8Bit(argv[1]) + "/" + name);
        if (picture.isNull() || !file.open(QIODevice::WriteOnly) ||
            file.write(qarvel::PrerenderedFile(picture, size)) < 0) {
            std::fprintf(stderr, "prerender_artwork: cannot write %s\n",
                         qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
