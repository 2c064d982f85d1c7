#include "app/tone.h"

namespace qarvel {

namespace {

struct ToneColours {
    QColor onLight, onDark;
};
const ToneColours kGood{QColor(0, 200, 0), QColor(110, 220, 120)};
const ToneColours kBad{QColor(255, 0, 0), QColor(255, 120, 110)};

}  // namespace

bool IsDarkBackground(QColor background) {
    return background.lightness() < 128;
}

QColor ToneColour(Tone tone, const QPalette& palette, QPalette::ColorRole background) {
    const bool dark = IsDarkBackground(palette.color(background));
    switch (tone) {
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
