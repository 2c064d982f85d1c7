#pragma once
// The program's own pictures, by their resource numbers, drawn from the SVGs in app/res at
// the pixel size each number stands for.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <cstdint>

namespace qarvel {

// Size of picture id in pixels; an empty size for a number we do not ship.
QSize ArtworkSize(int id);
QPixmap LoadBitmap(int id);
// The picture scaled to cover size (keeping its proportions), cut to size around its middle.
QPixmap LoadBitmapCovering(int id, QSize size);
// The text that says what picture id shows, for a screen reader; 0 for none.
uint32_t ArtworkNameText(int id);
// Icons 100, 101, 202, 4039, 4040, and the message icons 810 to 813 (the style's own).
QIcon LoadIconById(int id);

}  // namespace qarvel
