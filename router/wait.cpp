#include "router/wait.h"

#include <chrono>
#include <thread>

#include "platform/message_pump.h"

namespace qarvel {

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t WaitWithMessages(uint32_t ms) {
    const uint32_t start = TickCount();
    uint32_t elapsed = 0;
    do {
        PumpOneMessage();
        if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        elapsed = TickCount() - start;
    } while (elapsed < ms);
    return elapsed;
}

}  // namespace qarvel
