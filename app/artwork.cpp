#include "app/artwork.h"

#include <QApplication>
#include <QImageReader>
#include <QResource>
#include <QStyle>

namespace qarvel {
namespace {

struct Artwork {
    int id;
    int width, height;
};
constexpr Artwork kArtwork[] = {
    {100, 32, 32},   {101, 16, 16},   {202, 32, 32},  {500, 52, 52},
    {510, 520, 414}, {4030, 56, 56},  {4031, 56, 56}, {4032, 56, 56},
    {4033, 235, 67}, {4034, 262, 72}, {4039, 32, 32}, {4040, 32, 32},
};

// What the pictures that stand alone show.
constexpr std::pair<int, uint32_t> kArtworkNames[] = {
    {4033, 910001}, {4034, 910002}, {510, 910007}, {810, 910003},
    {811, 910004},  {812, 910005},  {813, 910006},
};

struct MessageIcon {
    int id;
    QStyle::StandardPixmap pixmap;
};
constexpr MessageIcon kMessageIcons[] = {
    {810, QStyle::SP_MessageBoxInformation},
    {811, QStyle::SP_MessageBoxWarning},
    {812, QStyle::SP_MessageBoxCritical},
    {813, QStyle::SP_MessageBoxQuestion},
};

// The copy made at build time for this size and ratio; a null image where there is none. Only
// whole ratios are made; the resource is stored uncompressed, so its pixels are read in place.
QImage Kept(int id, QSize size, qreal ratio) {
    if (ratio != 1.0 && ratio != 2.0) return {};
    const QResource file(PrerenderedName(id, int(ratio)));
    if (!file.isValid() || file.compressionAlgorithm() != QResource::NoCompression) return {};
    return PrerenderedCovering(file.data(), file.size(), size, ratio);
}

// The copy made at build time where there is one for this size and ratio; else drawn from the
// SVG through Qt's image plugin, so that the SVG library is loaded only when a picture is
// wanted at a size nothing was made for.
QImage Render(int id, QSize size, qreal ratio) {
    if (QImage kept = Kept(id, size, ratio); !kept.isNull()) return kept;
    QImageReader reader(QString(":/res/%1.svg").arg(id), "svg");
    reader.setScaledSize(size * ratio);
    QImage image = reader.read();
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

qreal ScreenRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

constexpr qint64 kHeaderBytes = 16;

quint32 ReadLe32(const uchar* at) {
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

}  // namespace

uint32_t ArtworkNameText(int id) {
    for (const auto& [artwork, text] : kArtworkNames)
        if (artwork == id) return text;
    return 0;
}

QSize ArtworkSize(int id) {
    for (const auto& a : kArtwork)
        if (a.id == id) return {a.width, a.height};
    return {};
}

QPixmap LoadBitmap(int id) {
    const QSize size = ArtworkSize(id);
    if (size.isEmpty()) return {};
    return QPixmap::fromImage(Render(id, size, ScreenRatio()));
}

QImage RenderCovering(int id, QSize size, qreal ratio) {
    const QSize natural = ArtworkSize(id);
    if (natural.isEmpty() || size.isEmpty()) return {};
    const QSize scaled = natural.scaled(size, Qt::KeepAspectRatioByExpanding);
    const QImage full = Render(id, scaled, ratio);
    if (full.isNull()) return {};
    const QPoint origin((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    QImage cut = full.copy(QRect(origin * ratio, size * ratio));
    cut.setDevicePixelRatio(ratio);
    return cut;
}

QString PrerenderedFileName(int id, int ratio) {
    return QString("%1@%2x.argb32").arg(id).arg(ratio);
}

QString PrerenderedName(int id, int ratio) {
    return ":/prerendered/" + PrerenderedFileName(id, ratio);
}

QByteArray PrerenderedFile(const QImage& picture, QSize size) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray file;
    for (const int value : {size.width(), size.height(), pixels.width(), pixels.height()})
        for (int shift = 0; shift < 32; shift += 8) file += char((quint32(value) >> shift) & 0xFF);
    for (int y = 0; y < pixels.height(); ++y)
        file.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    return file;
}

QImage PrerenderedCovering(const uchar* data, qint64 length, QSize size, qreal ratio) {
    if (!data || length < kHeaderBytes) return {};
    const QSize logical(int(ReadLe32(data)), int(ReadLe32(data + 4)));
    const QSize pixels(int(ReadLe32(data + 8)), int(ReadLe32(data + 12)));
    if (logical != size || pixels != size * ratio || pixels.isEmpty()) return {};
    if (length - kHeaderBytes != qint64(pixels.width()) * pixels.height() * 4) return {};
    QImage image(data + kHeaderBytes, pixels.width(), pixels.height(), pixels.width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

bool IsMadeAhead(int id) {
    return id != kWelcomeSideBitmap && !ArtworkSize(id).isEmpty();
}

QPixmap LoadBitmapCovering(int id, QSize size) {
    const qreal ratio = ScreenRatio();
    if (const QImage kept = Kept(id, size, ratio); !kept.isNull()) return QPixmap::fromImage(kept);
    return QPixmap::fromImage(RenderCovering(id, size, ratio));
}

QIcon LoadIconById(int id) {
    for (const auto& m : kMessageIcons)
        if (m.id == id) return QApplication::style()->standardIcon(m.pixmap);
    const QSize size = ArtworkSize(id);
    if (size.isEmpty()) return {};
    // One rendering, at the screen's ratio: the only one this run will show.
    return QIcon(QPixmap::fromImage(Render(id, size, ScreenRatio())));
}

}  // namespace qarvel
