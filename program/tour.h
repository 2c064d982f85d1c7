#pragma once
// The headless tour of the demo: when QARVEL_TOUR_DIR names a folder, the wizard walks the
// guided path by itself (welcome, setup type, connectivity and its check, wireless, WAN detection),
// saves a picture of every step there, and ends.

#include <QString>
#include <functional>

namespace qarvel {

class CPshMain;

// sheet answers the sheet that runs now. Does nothing without QARVEL_TOUR_DIR.
void StartTourIfAsked(std::function<CPshMain*()> sheet);

}  // namespace qarvel
