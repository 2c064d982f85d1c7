/*
 * Turns text numbers, router failures and store results into the strings the windows show. Text
 * does the plain lookup and the composing functions build on it, filling placeholders or adding a
 * line that says why. Bytes from the router pass through RecordText, which decodes them by the
 * current settings.
 */
#include "app/text.h"

#include "platform/language_module.h"
#include "router/outside_text.h"
#include "router/settings.h"
#include "setup/router_problem.h"
#include "setup/store_sequence.h"

namespace qarvel {

QString Text(uint32_t id) {
    return QString::fromStdString(LoadText(id));
}

QString TextWith(uint32_t id, const std::vector<std::string>& arguments) {
    return QString::fromStdString(WithArguments(LoadText(id), arguments));
}

QString TextWithProblem(uint32_t id, const RouterProblem& problem) {
    const uint32_t detail = RouterProblemText(problem);
    if (!detail) return Text(id);
    // Only the detail line has its %1 replaced; a placeholder in the main text would stay as it
    // is.
    return Text(id) + "\n" +
           Text(detail).replace("%1", QString::fromStdString(RouterProblemArgument(problem)));
}

std::vector<QString> TextWithEveryProblem(uint32_t id) {
    std::vector<QString> texts;
    // Counts through the enum from None to UnexpectedPage, both included, so its values must stay
    // contiguous and a new failure has to lie between these two.
    for (int failure = static_cast<int>(RouterFailure::None); failure <= static_cast<int>(RouterFailure::UnexpectedPage);
         ++failure)
        texts.push_back(TextWithProblem(id, {static_cast<RouterFailure>(failure), 503, 8080}));
    return texts;
}

QString StoreFailureText(uint32_t result, const ReadBack& readBack) {
    const FieldReading* differs = readBack.FirstDifference();
    // Names the first differing field with the value written and the value read; a field without a
    // read value is shown from an empty string.
    if (result == kStoreNotHeld && differs)
        return Text(kStoreNotHeld)
            .replace("%1", Text(differs->label))
            .replace("%2", RecordText(differs->Shown(differs->written)))
            .replace("%3", RecordText(differs->Shown(differs->read.value_or(""))));
    if (const uint32_t text = StoreResultText(result, readBack); text == kStoreNotConfirmedLinkDown)
        return Text(text).replace("%1", QString::fromStdString(readBack.UncheckedLabels()));
    // A refused restart leaves the new settings held, not applied: say how to finish.
    if (result == kStoreRebootRefused) return Text(result) + "\n" + Text(kStoreNotApplied);
    return Text(result);
}

std::string LocalText(const QString& text) {
    // Characters that the system's local encoding lacks do not survive this conversion.
    return text.toLocal8Bit().toStdString();
}

QString RecordText(std::string_view bytes) {
    return QString::fromStdString(DecodeRouterText(bytes, RouterEncodingOf(g_settings)));
}

}  // namespace qarvel
