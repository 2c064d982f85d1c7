#pragma once
// A text of the loaded language module, by number, as Qt shows it.

#include <QString>
#include <cstdint>

namespace qarvel {

QString Text(uint32_t id);

}  // namespace qarvel
