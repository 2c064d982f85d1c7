#pragma once
// A text of the loaded language module, by number, as Qt shows it; and typed text as the
// core takes it.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "router/discovery.h"
#include "setup/settings_check.h"

namespace qarvel {

QString Text(uint32_t id);
// The text with %1, %2, ... replaced by the arguments in order (each once, so that an argument
// holding "%2" stays as it is).
QString TextWith(uint32_t id, const std::vector<std::string>& arguments);

// The text, and the line that says why the router step failed under it (none when nothing is
// known).
QString TextWithProblem(uint32_t id, const RouterProblem& problem);

// The text alone and with each line that says why the router step failed (sample port and
// status): every form a failure of the router step takes in a status line.
std::vector<QString> TextWithEveryProblem(uint32_t id);

// What a store that did not pass says: a field the router did not take (with both values, a
// secret's hidden), settings it could not confirm and why, or a failure's own text.
QString StoreFailureText(uint32_t result, const ReadBack& readBack);

// What the user typed, in the locale's 8-bit encoding, as the settings record keeps texts.
std::string LocalText(const QString& text);

// A text of the settings record as the user reads it: UTF-8 as it is, a router's text in a
// legacy code page decoded from it, control characters dropped.
QString RecordText(std::string_view bytes);

}  // namespace qarvel
