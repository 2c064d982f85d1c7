#pragma once
// Work whose peer we cannot trust to finish (a library that talks to any device on the LAN
// without an overall deadline or a size limit) runs in a child process of its own: the child
// is ended at the deadline whatever it waits for, its memory is capped, and the window keeps
// being served while the caller waits for it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qarvel {

struct ChildBounds {
    int deadlineMs = 3000;
    std::size_t memoryBytes = 64u << 20;  // more than the process had at the start of the work
    std::size_t answerBytes = 4096;       // what the work may hand back
};

// What work returned, cut to bounds.answerBytes; nullopt when it did not end by the deadline,
// ran out of memory, or the child could not be started.
std::optional<std::string> RunBounded(const std::function<std::string()>& work,
                                      const ChildBounds& bounds);

}  // namespace qarvel
