#pragma once
// The wizard's pages in sheet order, and where each leads: what the sheet is built from.

#include "app/psh_main.h"

namespace qarvel {

struct WizardSettings;

// The wireless page is part of the path only when settings enable it.
PageSet BuildPageSet(const WizardSettings& settings);

}  // namespace qarvel
