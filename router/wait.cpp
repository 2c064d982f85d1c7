/*
 * Waits while pumping window messages and keeps two process-wide values: the sum of the waits
 * asked for and the signal that asks to stop, which cuts each later wait to a single pass.
 */
#include "router/wait.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/message_pump.h"

namespace qarvel {
namespace {
uint64_t g_requestedWaitMs = 0;  // only the UI thread waits
volatile std::sig_atomic_t g_stopSignal = 0;
}  // namespace

void RequestStop(int signal) {
    g_stopSignal = signal;
}

int StopRequested() {
    return g_stopSignal;
}

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t RequestedWaitMs() {
    return g_requestedWaitMs;
}

void CountRequestedWait(uint32_t ms) {
    g_requestedWaitMs += ms;
}

uint32_t WaitWithMessages(uint32_t ms) {
    g_requestedWaitMs += ms;
    const uint32_t start = TickCount();
    uint32_t elapsed = 0;
    do {
        PumpOneMessage();
        if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Unsigned subtraction survives the wrap of the 32-bit count: from 0xFFFFFFF0 to 0x10 are
        // 32 ms.
        elapsed = TickCount() - start;
    } while (elapsed < ms && !g_stopSignal);
    return elapsed;
}

}  // namespace qarvel
