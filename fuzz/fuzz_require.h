#pragma once
// A fuzz target's assertion: a broken promise stops the run where it happened, with or without
// sanitizers, and in the corpus replay too.

namespace qarvel::fuzz {

inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace qarvel::fuzz
