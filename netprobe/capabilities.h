#pragma once
// The helper's own capabilities: the two it is given, and none once its sockets are open.

namespace qarvel {

// Keeps at most cap_net_bind_service and cap_net_raw (effective and permitted), whatever else
// the process was started with (root has them all). False when the system refuses.
bool KeepOnlyNetworkCapabilities();
// Drops every capability (effective, permitted, inheritable, ambient) for good. True only when
// the process holds none afterwards.
bool DropAllCapabilities();

}  // namespace qarvel
