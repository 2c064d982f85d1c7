#pragma once
// The headless tour of the demo: when QARVEL_TOUR_DIR names a folder, the wizard walks the
// whole guided path by itself (welcome, setup type, connectivity check, wireless, WAN
// detection, the WAN type and its settings, store with the router's restart, WAN test,
// finish), saves a picture of every step there, and ends. The provider's account comes from
// QARVEL_TOUR_WAN (dynamic, static, pppoe, bigpond, pptp, l2tp) and QARVEL_TOUR_USER,
// _PASSWORD, _SERVER, _ADDRESS, _GATEWAY. At the end it tells how long the path from the
// connectivity check's Next to the finish page took, and the waits the pages took on purpose.

#include <QString>
#include <functional>

namespace qarvel {

class CPshMain;

// sheet answers the sheet that runs now. Does nothing without QARVEL_TOUR_DIR.
void StartTourIfAsked(std::function<CPshMain*()> sheet);

}  // namespace qarvel
