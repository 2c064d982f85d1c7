#pragma once
// What the system lets this program do on the network. Finding the router binds the DHCP client
// port (68) and the checks ping; an ordinary user may do neither. The network helper beside the
// program carries the capabilities for both (or the system allows datagram ICMP).

namespace qarvel {

// Whether a failed system call was refused for lack of permission (errno).
bool IsPermissionError(int error);

// False when the helper may not bind the port (missing, not runnable, or without its
// capability), or when neither it nor this program may open an ICMP socket.
bool MayUseNetworkAsNeeded();

}  // namespace qarvel
