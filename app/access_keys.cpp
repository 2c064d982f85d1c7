#include "app/access_keys.h"

#include <array>

#include "app/text.h"
#include "platform/language_module.h"

namespace qarvel {
namespace {

// A caption and its key in English, Traditional Chinese, Spanish and German (g_nLanguage's
// order). A caption is a text number, or a name every language shows alike. Keys are distinct
// within each window: a page's with the wizard's buttons (Back, Next, Cancel, Finish, Help),
// and a dialog's own. Frame.EveryButtonHasItsOwnAccessKeyInEveryLanguage checks it.
struct AccessKey {
    uint32_t textId;
    std::string_view name;
    std::array<char, kLanguageCount> key;
};
constexpr AccessKey kAccessKeys[] = {
    // The wizard's buttons.
    {10002, {}, {'B', 'B', 'A', 'Z'}},  // Back
    {10003, {}, {'N', 'N', 'S', 'W'}},  // Next
    {10004, {}, {'C', 'C', 'C', 'A'}},  // Cancel
    {10005, {}, {'F', 'F', 'F', 'F'}},  // Finish
    {10006, {}, {'H', 'H', 'Y', 'H'}},  // Help
    // Boxes: the exit question (Yes and No carry theirs), the router password.
    {10014, {}, {'C', 'C', 'C', 'A'}},  // Cancel
    {10015, {}, {'O', 'O', 'A', 'O'}},  // OK
    // Setup type.
    {30004, {}, {'S', 'S', 'I', 'S'}},  // Setup Wizard
    {30005, {}, {'A', 'A', 'V', 'E'}},  // Advanced
    // Wireless settings.
    {50010, {}, {'K', 'K', 'N', 'B'}},  // Keep the router's current wireless settings
    // Connection type detection.
    {60013, {}, {'I', 'I', 'Q', 'I'}},  // I want to choose the connection type myself
    // Connection types.
    {70005, {}, {'D', 'D', 'D', 'D'}},  // Dynamic IP
    {70006, {}, {'S', 'S', 'E', 'S'}},  // Static IP
    {0, "PPPoE", {'P', 'P', 'P', 'P'}},
    {0, "PPTP", {'T', 'T', 'T', 'T'}},
    {0, "L2TP", {'L', 'L', 'L', 'L'}},
    {0, "BigPond", {'G', 'G', 'G', 'G'}},
    // Summary before the store.
    {130007, {}, {'R', 'R', 'R', 'N'}},  // Re-Setting
    // Finish.
    {150008, {}, {'O', 'O', 'B', 'B'}},  // Open the router's web page when I click Finish
    {910060, {}, {'J', 'J', 'U', 'D'}},  // Join this network from a phone...
    // Advanced: the chain's pictures, Refresh, History.
    {160017, {}, {'O', 'O', 'E', 'C'}},  // Computer
    {160019, {}, {'T', 'T', 'R', 'R'}},  // Router
    {160020, {}, {'I', 'I', 'I', 'I'}},  // Internet
    {160021, {}, {'R', 'R', 'T', 'K'}},  // Refresh
    {160030, {}, {'S', 'S', 'H', 'V'}},  // History...
    // PC information, connection test, history, phone code.
    {170011, {}, {'R', 'R', 'T', 'K'}},  // Refresh
    {180012, {}, {'R', 'R', 'T', 'K'}},  // Refresh
    {190008, {}, {'C', 'C', 'C', 'S'}},  // Close
    {910063, {}, {'S', 'S', 'M', 'Z'}},  // Show key
};

std::size_t LanguageIndex() {
    return static_cast<std::size_t>(g_nLanguage >= 0 && g_nLanguage < kLanguageCount ? g_nLanguage
                                                                                       : 0);
}

}  // namespace

QString WithAccessKey(const QString& text, char key) {
    if (!key) return text;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text;  // it marks one already
        ++i;                                   // "&&" is a shown "&"
    }
    const qsizetype at = text.indexOf(QChar(key), 0, Qt::CaseInsensitive);
    if (at >= 0) return QString(text).insert(at, '&');
    const QString added = QStringLiteral("(&") + QChar(key).toUpper() + ')';
    for (const QString ending : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (text.endsWith(ending)) return text.chopped(ending.size()) + added + ending;
    return text + added;
}

char AccessKeyOf(uint32_t textId) {
    for (const AccessKey& row : kAccessKeys)
        if (row.textId == textId && row.name.empty()) return row.key[LanguageIndex()];
    return 0;
}

QString Caption(uint32_t textId) {
    return WithAccessKey(Text(textId), AccessKeyOf(textId));
}

QString Caption(std::string_view name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (const AccessKey& row : kAccessKeys)
        if (!row.textId && row.name == name) return WithAccessKey(text, row.key[LanguageIndex()]);
    return text;
}

}  // namespace qarvel
