#pragma once
// What the system lets this program do on the network. Finding the router binds the DHCP client
// port (68) and the checks ping; an ordinary user may do neither unless the program file
// carries the capabilities its package gives it (or the system allows datagram ICMP).

namespace qarvel {

// False only when the system refuses the port or every kind of ICMP socket for lack of
// permission; any other trouble is left to the step that meets it.
bool MayUseNetworkAsNeeded();

}  // namespace qarvel
