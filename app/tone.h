#pragma once
// The colours that mark a state in text (a verdict, a refused field, a caption under the
// pointer), chosen for the background they stand on: the wizard's own on a light theme,
// lighter ones on a dark theme, where the light theme's would hardly show. The words always
// say the state as well; the colour only repeats it.

#include <QColor>
#include <QPalette>

namespace qarvel {

enum class Tone {
    Plain,   // the palette's text colour
    Good,    // green: works, reachable
    Bad,     // red: fails, refused
    Accent,  // the palette's link colour: a caption under the pointer, typed text
};

// A background of that colour is a dark theme's.
bool IsDarkBackground(QColor background);

// Text in tone on the background role of palette (Window for a page, Base for a text box).
QColor ToneColour(Tone tone, const QPalette& palette,
                  QPalette::ColorRole background = QPalette::Window);

}  // namespace qarvel
