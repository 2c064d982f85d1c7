#pragma once
// A picture of a window as the user sees it. The offscreen platform draws no window frame,
// so a plain title bar with the window's icon and title goes on top.

#include <QString>

class QWidget;

namespace qarvel {

bool SaveWindowPicture(QWidget* window, const QString& path);

}  // namespace qarvel
