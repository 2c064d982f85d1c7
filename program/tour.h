#pragma once
// The headless tour of the demo: when the command line (--tour FOLDER) or QARVEL_TOUR_DIR
// names a folder, the wizard walks the
// advanced path (the chain check, the PC's information, the connection test) and then the
// whole guided path (connectivity check, wireless, WAN detection, the WAN type and its
// settings, store with the router's restart, WAN test, finish) by itself, saves a picture of
// every step there, and ends. The provider's account comes from QARVEL_TOUR_WAN (a WAN-type
// row's name: dynamic, static, pppoe, ...) and QARVEL_TOUR_<KEY> for each of its fields' keys
// (QARVEL_TOUR_USER, _PASSWORD, _ADDRESS, ...); the router's own password (where the advanced page asks for it) from
// QARVEL_TOUR_ROUTER_PASSWORD, else the factory one. At the end it tells how long the path
// from the connectivity check's Next to the finish page took, and the waits the pages took
// on purpose meanwhile.

#include <QString>
#include <functional>

namespace qarvel {

class CPshMain;

// sheet answers the sheet that runs now. Does nothing without a folder. The environment is
// not read when the program runs with raised privileges (file capabilities); the command line
// is the invoker's own word and is.
void StartTourIfAsked(const QString& folderArgument, std::function<CPshMain*()> sheet);

}  // namespace qarvel
