#pragma once
// The program's own pictures, by their resource numbers, drawn from the SVGs in app/res at
// the pixel size each number stands for.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <cstdint>

namespace qarvel {

// Size of picture id in pixels; an empty size for a number we do not ship.
QSize ArtworkSize(int id);
// The welcome page's side picture: made ahead at the size the page shows it (covering), not at
// its own.
inline constexpr int kWelcomeSideBitmap = 510;
QPixmap LoadBitmap(int id);
// The picture scaled to cover size (keeping its proportions), cut to size around its middle,
// at the screen's pixel ratio. Taken from the copy rendered when the program was built where
// there is one for this size and ratio (see PrerenderedCovering), drawn from the SVG otherwise.
QPixmap LoadBitmapCovering(int id, QSize size);
// The same picture drawn from the SVG at the given pixel ratio.
QImage RenderCovering(int id, QSize size, qreal ratio);

// Whether the build makes picture id ahead at its own size, at pixel ratios 1 and 2: every
// picture but the welcome's side picture. A start then draws no SVG at all.
bool IsMadeAhead(int id);
// The build-time copy of a picture (at its own size, which is its own covering, or covering
// the size the page shows it): a 16-byte header (four little-endian 32-bit
// numbers: logical width, logical height, pixel width, pixel height) and the pixels as
// premultiplied ARGB32 rows, in the resource PrerenderedName(id, ratio), made by the build as
// the file PrerenderedFileName(id, ratio).
QString PrerenderedFileName(int id, int ratio);
QString PrerenderedName(int id, int ratio);
QByteArray PrerenderedFile(const QImage& picture, QSize size);
// The picture kept in data when it was made for size at ratio; a null image otherwise. The
// image shares data, which must outlive it.
QImage PrerenderedCovering(const uchar* data, qint64 length, QSize size, qreal ratio);
// The text that says what picture id shows, for a screen reader; 0 for none.
uint32_t ArtworkNameText(int id);
// Icons 100, 101, 202, 4039, 4040, and the message icons 810 to 813 (the style's own).
QIcon LoadIconById(int id);

}  // namespace qarvel
