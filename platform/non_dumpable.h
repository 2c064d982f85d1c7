#pragma once
// The router password, the WAN password and the wireless key live in the wizard's and the
// command's memory. A non-dumpable process leaves no core file on a crash or SIGQUIT, and no
// other process of the same user may attach to it or read its memory.

namespace qarvel {

// Before any secret is read; false when the system refused.
bool MakeNonDumpable();

}  // namespace qarvel
