#include "app/text.h"

#include "platform/language_module.h"
#include "setup/router_problem.h"
#include "setup/store_sequence.h"

namespace qarvel {

QString Text(uint32_t id) {
    return QString::fromStdString(LoadText(id));
}

QString TextWithProblem(uint32_t id, const RouterProblem& problem) {
    const uint32_t detail = RouterProblemText(problem);
    if (!detail) return Text(id);
    return Text(id) + "\n" +
           Text(detail).replace("%1", QString::fromStdString(RouterProblemArgument(problem)));
}

QString DifferenceText(const SettingsDifference& difference) {
    return Text(kStoreNotHeld)
        .replace("%1", Text(difference.label))
        .replace("%2", QString::fromLocal8Bit(difference.written.c_str()))
        .replace("%3", QString::fromLocal8Bit(difference.read.c_str()));
}

std::string LocalText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace qarvel
