#pragma once
// NetworkManager on the system bus, for what nmcli does not offer: its checkpoints (a device's
// state saved, rolled back by NetworkManager itself when its timeout passes, so that no crash of
// ours can keep a half-done change), the caller's permissions, and errors by name (refused by
// policy, not running). Calls keep the window system served while they wait, as commands do.

#include <cstdint>
#include <map>
#include <string>

struct sd_bus;
struct sd_bus_message;

namespace qarvel {

// A D-Bus error's name when NetworkManager's policy refused the caller.
inline constexpr char kNmPermissionDenied[] = "org.freedesktop.NetworkManager.PermissionDenied";

class NetworkManagerBus {
  public:
    NetworkManagerBus();  // the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard one)
    ~NetworkManagerBus();
    NetworkManagerBus(const NetworkManagerBus&) = delete;
    NetworkManagerBus& operator=(const NetworkManagerBus&) = delete;

    // Whether NetworkManager is on the bus.
    bool Running();
    // Its answer for each of its permissions: "yes", "no" or "auth" (a password is asked);
    // empty when it cannot be asked.
    std::map<std::string, std::string> Permissions();
    // The object path of the device on interface; empty when NetworkManager has none.
    std::string DeviceOf(const std::string& interface);
    // A checkpoint of the device, rolled back by NetworkManager after rollbackSeconds unless it
    // is destroyed first; empty on failure, with the error's name in LastError(). May ask the
    // user for a password (polkit), so it may take as long as the user does.
    std::string CreateCheckpoint(const std::string& device, unsigned rollbackSeconds);
    // A new timeout, counted from now; false when the checkpoint is gone (rolled back, or
    // NetworkManager restarted).
    bool AdjustRollbackTimeout(const std::string& checkpoint, unsigned rollbackSeconds);
    // The saved state put back now.
    bool Rollback(const std::string& checkpoint);
    // The change kept: the checkpoint ends without a rollback.
    bool Destroy(const std::string& checkpoint);

    // The name of the last call's D-Bus error ("" when it succeeded).
    const std::string& LastError() const { return m_lastError; }

  private:
    // Sends message (and frees it); the reply (to be unreferenced) or nullptr, LastError() set.
    sd_bus_message* Call(sd_bus_message* message, uint64_t timeoutUsec);
    // A call of NetworkManager's main object, its arguments appended as sd_bus_message_append
    // takes them (none when types is null); nullptr when it cannot be made.
    sd_bus_message* NewCall(const char* member, const char* types = nullptr, ...);

    sd_bus* m_bus = nullptr;
    std::string m_lastError;
};

}  // namespace qarvel
