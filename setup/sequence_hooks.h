#pragma once
// How a sequence of checks tells whoever runs it what it is doing. The sequences live in the
// core, free of any window: a page shows each step in its status text, a command line prints
// it. Pings come in through a hook as well, so the core needs no ICMP of its own.

#include <cstdint>
#include <functional>
#include <string>

namespace qarvel {

// How far a store has gone.
enum class StorePhase {
    NothingSent,  // nothing written yet: the router is as it was
    SendingSome,  // the wireless settings are being written, the WAN settings are still to go:
                  // a restart now would apply only part of what the user chose
    Sending,      // the last settings are being written: the router holds them but has not
                  // applied them
    Restarting,   // the restart was asked for: the router applies what it holds
    Stored,       // restarted and read back
};

struct SequenceHooks {
    // A step begins; its text number. A page shows it and pauses so that it can be read.
    std::function<void(uint32_t textId)> step;
    // The wait for the rebooted router, several times a second: its text number and the
    // whole seconds left.
    std::function<void(uint32_t textId, int secondsLeft)> countdown;
    // Up to tries ICMP echo requests to the address; true when one is answered.
    std::function<bool(const std::string& address, int tries)> ping;
    // The store sequence passes a point after which the router's state is no longer what it
    // was; whoever stops a run half-way tells the user what it left.
    std::function<void(StorePhase phase)> reached;
};

// The outside address pinged to wake the Internet link; whether it answers decides nothing.
inline constexpr const char kOutsideAddress[] = "60.8.1.7";

// A sequence ends with this, or with the number of the text that tells what failed.
inline constexpr uint32_t kSequencePassed = 0;

}  // namespace qarvel
