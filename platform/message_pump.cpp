/*
 * Keeps one hook for the whole process: installing another replaces it, and nullptr turns pumping
 * off.
 */
#include "platform/message_pump.h"

namespace qarvel {
namespace {
MessagePumpHook g_pumpHook = nullptr;
}

void SetMessagePumpHook(MessagePumpHook hook) {
    g_pumpHook = hook;
}

void PumpOneMessage() {
    if (g_pumpHook) g_pumpHook();
}

}  // namespace qarvel
