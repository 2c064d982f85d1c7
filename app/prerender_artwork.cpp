// Build step: renders the program's pictures ahead, so that a start draws no SVG and loads no
// SVG library: every picture named on the command line at its own size, and the welcome page's
// side picture at the size the page shows it, each at pixel ratios 1 and 2; and the program's
// icon (100) as PNG files for the desktop's icon theme, qarvel-wizard-SIZE.png.
// Usage: prerender_artwork OUTPUT_FOLDER --ahead ID... --icons SIZE...

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/artwork.h"
#include "app/welcome_page.h"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
    std::fprintf(stderr, "prerender_artwork: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: prerender_artwork OUTPUT_FOLDER --ahead ID... --icons SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::vector<int> ahead, icons;
    std::vector<int>* list = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ahead") == 0) {
            list = &ahead;
        } else if (std::strcmp(argv[i], "--icons") == 0) {
            list = &icons;
        } else if (list) {
            list->push_back(std::atoi(argv[i]));
        }
    }

    using qarvel::CPspWelcome;
    for (const int ratio : {1, 2}) {
        const QSize side = CPspWelcome::SidePictureSize();
        const QImage cover = qarvel::RenderCovering(CPspWelcome::kSideBitmap, side, ratio);
        if (cover.isNull() ||
            !Write(folder + "/" + qarvel::PrerenderedFileName(CPspWelcome::kSideBitmap, ratio),
                   qarvel::PrerenderedFile(cover, side)))
            return 1;
        for (const int id : ahead) {
            const QSize size = qarvel::ArtworkSize(id);
            const QImage picture = qarvel::RenderCovering(id, size, ratio);
            if (!qarvel::IsMadeAhead(id) || picture.isNull()) {
                std::fprintf(stderr, "prerender_artwork: picture %d is not made ahead\n", id);
                return 1;
            }
            if (!Write(folder + "/" + qarvel::PrerenderedFileName(id, ratio),
                       qarvel::PrerenderedFile(picture, size)))
                return 1;
        }
    }

    QSvgRenderer icon(QStringLiteral(":/res/100.svg"));
    for (const int side : icons) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        const QString path = folder + QString("/qarvel-wizard-%1.png").arg(side);
        if (side <= 0 || !icon.isValid() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "prerender_artwork: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
