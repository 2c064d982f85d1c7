#include "setup/wan_detection.h"

#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"

namespace qarvel {
namespace {

// Where a row's type comes from.
enum class Evidence {
    RouterSays,  // the router's status page names the type
    Account,     // the phone book holds an account of the type (which is then imported)
    Nothing,     // nothing else was found
};

// The detection, tried row by row for the link state the router reports; the first row that
// holds settles the type and the text.
struct DetectionRow {
    bool linkUp;
    Evidence evidence;
    int32_t wanType;
    uint32_t text;
};
constexpr DetectionRow kDetection[] = {
    {true, Evidence::RouterSays, kWanDynamic, kDetectedDynamic},
    {true, Evidence::RouterSays, kWanPppoe, kDetectedPppoe},
    {true, Evidence::Account, kWanPptp, kDetectedPptpAccount},
    {true, Evidence::Account, kWanL2tp, kDetectedL2tpAccount},
    {true, Evidence::Nothing, kWanPppoe, kDetectedUnknownSoPppoe},
    {false, Evidence::Account, kWanPppoe, kDetectedNoLinkPppoeAccount},
    {false, Evidence::Account, kWanPptp, kDetectedPptpAccount},
    {false, Evidence::Account, kWanL2tp, kDetectedL2tpAccount},
};

// The phone book's account of the type, imported into its settings; false when there is none.
bool ImportAccount(int32_t wanType, const PhoneBookSource& book, WizardSettings& settings) {
    switch (wanType) {
        case kWanPppoe:
            return ImportPppoeAccount(book, settings.pppoeWan);
        case kWanPptp:
            return ImportPptpAccount(book, settings.pptpWan);
        case kWanL2tp:
            return ImportL2tpAccount(book, settings.l2tpWan);
        default:
            return false;
    }
}

}  // namespace

bool RouterRecognises(int32_t wanType) {
    for (const DetectionRow& row : kDetection)
        if (row.evidence == Evidence::RouterSays && row.wanType == wanType) return true;
    return false;
}

WanDetection DetectWanType(WizardSettings& settings, const PhoneBookSource& phoneBook,
                           const SequenceHooks& hooks) {
    SetWanTypePppoe(settings);
    if (hooks.step) hooks.step(kDetecting);

    uint8_t linkUp = 0;
    int32_t detected = kWanNone;
    if (!ReadWanLinkState(AccessOf(settings), linkUp, detected)) return {false, kDetectUnreadable};
    if (linkUp) SetWanType(settings, detected);

    for (const DetectionRow& row : kDetection) {
        if (row.linkUp != (linkUp != 0)) continue;
        bool holds = false;
        switch (row.evidence) {
            case Evidence::RouterSays:
                holds = detected == row.wanType;
                // The PPPoE page opens with the PC's account, where there is one.
                if (holds && row.wanType == kWanPppoe) ImportAccount(kWanPppoe, phoneBook, settings);
                break;
            case Evidence::Account:
                holds = ImportAccount(row.wanType, phoneBook, settings);
                break;
            case Evidence::Nothing:
                holds = true;
                break;
        }
        if (holds) {
            SetWanType(settings, row.wanType);
            return {true, row.text};
        }
    }
    return {false, kDetectNoLinkNoAccount};
}

}  // namespace qarvel
