#include "app/artwork.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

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

QPixmap Render(int id, QSize size, qreal ratio) {
    QSvgRenderer renderer(QString(":/res/%1.svg").arg(id));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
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
    return Render(id, size, qApp ? qApp->devicePixelRatio() : 1.0);
}

QPixmap LoadBitmapCovering(int id, QSize size) {
    const QSize natural = ArtworkSize(id);
    if (natural.isEmpty() || size.isEmpty()) return {};
    const QSize scaled = natural.scaled(size, Qt::KeepAspectRatioByExpanding);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QPixmap full = Render(id, scaled, ratio);
    const QPoint origin((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    QPixmap cut = full.copy(QRect(origin * ratio, size * ratio));
    cut.setDevicePixelRatio(ratio);
    return cut;
}

QIcon LoadIconById(int id) {
    for (const auto& m : kMessageIcons)
        if (m.id == id) return QApplication::style()->standardIcon(m.pixmap);
    const QSize size = ArtworkSize(id);
    if (size.isEmpty()) return {};
    QIcon icon;
    icon.addPixmap(Render(id, size, 1.0));
    icon.addPixmap(Render(id, size, 2.0));
    return icon;
}

}  // namespace qarvel
