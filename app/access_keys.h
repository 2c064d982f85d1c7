#pragma once
// Access keys: the letter Alt presses a button or box with, chosen per language so that no two
// controls of one window share it. A text that does not hold the letter gets it added as
// "(&K)", as Chinese interfaces show it.

#include <QString>
#include <cstdint>
#include <string_view>

namespace qarvel {

// The text of a button or box by number, with its access key in the loaded language (the
// text as it is where no key is set for it).
QString Caption(uint32_t textId);
// A caption that is not a text of the language module (a WAN type's own name), by that name.
QString Caption(std::string_view name);
// text with key marked: the letter's first place in it, else "(&K)" at its end (before a
// closing "..."). A text that already marks a key stays as it is.
QString WithAccessKey(const QString& text, char key);
// The access key of text id in the loaded language; 0 where none is set.
char AccessKeyOf(uint32_t textId);

}  // namespace qarvel
