#pragma once
// A text of the loaded language module, by number, as Qt shows it; and typed text as the
// core takes it.

#include <QString>
#include <cstdint>
#include <string>

namespace qarvel {

QString Text(uint32_t id);

// What the user typed, in the locale's 8-bit encoding, as the settings record keeps texts.
std::string LocalText(const QString& text);

}  // namespace qarvel
