/*
 * Chooses a text colour for a state: green and red come in fixed pairs picked by how light the
 * background is, and the other tones come straight from the palette.
 */
#include "app/tone.h"

namespace qarvel {

namespace {

struct ToneColours {
    QColor onLight, onDark;
};
// Each at least 4.5:1 (WCAG AA for text) against the pages and text boxes of its theme.
const ToneColours kGood{QColor(0, 120, 0), QColor(110, 220, 120)};
const ToneColours kBad{QColor(200, 0, 0), QColor(255, 120, 110)};

}  // namespace

// Qt's lightness runs from 0 to 255, so 127 still counts as dark and 128 as light.
bool IsDarkBackground(QColor background) {
    return background.lightness() < 128;
}

QColor ToneColour(Tone tone, const QPalette& palette, QPalette::ColorRole background) {
    const bool dark = IsDarkBackground(palette.color(background));
    switch (tone) {
        // Base is paired with Text and other roles with WindowText, as the palette itself pairs
        // them.
        case Tone::Plain:
            return palette.color(background == QPalette::Base ? QPalette::Text
                                                              : QPalette::WindowText);
        case Tone::Good:
            return dark ? kGood.onDark : kGood.onLight;
        case Tone::Bad:
            return dark ? kBad.onDark : kBad.onLight;
        case Tone::Accent:
            return palette.color(QPalette::Link);
    }
    return palette.color(QPalette::WindowText);
}

}  // namespace qarvel
