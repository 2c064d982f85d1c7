#include "app/text.h"

#include "platform/language_module.h"

namespace qarvel {

QString Text(uint32_t id) {
    return QString::fromStdString(LoadText(id));
}

std::string LocalText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace qarvel
