#include "program/page_set.h"

#include "advanced/advanced_page.h"
#include "app/finish_page.h"
#include "app/setup_type_page.h"
#include "app/welcome_page.h"
#include "pages/connectivity_page.h"
#include "pages/detect_wan_page.h"
#include "pages/select_ethernet_wan_page.h"
#include "pages/store_page.h"
#include "pages/test_wan_page.h"
#include "pages/wan_settings_pages.h"
#include "pages/wlan_page.h"
#include "program/navigation.h"
#include "router/settings.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

template <class Page>
void Add(PageSet& pages, PageId id) {
    pages.pages.push_back({id, std::make_unique<Page>()});
}

}  // namespace

PageSet BuildPageSet(const WizardSettings& settings) {
    PageSet pages;
    Add<CPspWelcome>(pages, PageId::Welcome);
    Add<CPspSetupType>(pages, PageId::SetupType);
    Add<CPspAdvanced>(pages, PageId::Advanced);  // Back from it is the page before
    Add<CPspConnectivity>(pages, PageId::Connectivity);
    if (settings.wirelessPagesEnabled) Add<CPspWLan>(pages, PageId::WLan);
    Add<CPspDetectWan>(pages, PageId::DetectWan);
    Add<CPspSelectEthernetWan>(pages, PageId::SelectEthernetWan);
    // A settings page per WAN type that has one, in the table's order.
    for (const WanTypeRow& type : WanTypes())
        if (auto page = MakeWanSettingsPage(type)) pages.pages.push_back({type.page, std::move(page)});
    Add<CPspStore>(pages, PageId::Store);
    Add<CPspTestWan>(pages, PageId::TestWan);
    Add<CPspFinish>(pages, PageId::Finish);
    // Where each page leads, read from the wizard's own record when a page is left.
    pages.navigation = [](PageId from, PageMove move, PageOutcome outcome) {
        return NextPage(g_settings, from, move, outcome);
    };
    return pages;
}

}  // namespace qarvel
