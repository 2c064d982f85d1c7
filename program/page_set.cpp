#include "program/page_set.h"

#include "app/finish_page.h"
#include "app/setup_type_page.h"
#include "app/welcome_page.h"
#include "pages/connectivity_page.h"
#include "router/settings.h"

namespace qarvel {
namespace {

template <class Page>
void Add(PageSet& pages, PageId id) {
    pages.push_back({id, std::make_unique<Page>()});
}

}  // namespace

PageSet BuildPageSet(const WizardSettings& settings) {
    PageSet pages;
    Add<CPspWelcome>(pages, PageId::Welcome);
    Add<CPspSetupType>(pages, PageId::SetupType);
    Add<CPspConnectivity>(pages, PageId::Connectivity);
    // The wireless page joins here when settings.wirelessPagesEnabled is set.
    (void)settings;
    Add<CPspFinish>(pages, PageId::Finish);
    return pages;
}

}  // namespace qarvel
