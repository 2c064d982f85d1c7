#pragma once
// Where each page leads: for every page, where its Next, its Back and the choices on it go,
// given the settings record and what the page reports. The one place the wizard's path is
// written down.

#include <optional>

#include "setup/page_id.h"

namespace qarvel {

struct WizardSettings;

// The page that page leads to when it is left so; nullopt where the table has no route (the
// sheet then goes on in page order).
std::optional<PageId> NextPage(const WizardSettings& settings, PageId from, PageMove move,
                               PageOutcome outcome);

}  // namespace qarvel
