/*
 * Makes blocking method calls to NetworkManager over sd-bus without freezing the windows. A public
 * method builds its message with NewCall (Running builds its own, as it asks the bus itself),
 * hands it to Call, which sends it and loops until the reply is in, and reads the result out of a
 * Reply that frees it. Call takes over the message, null included, so a message that could not be
 * built ends as an ordinary failed call. It also sets the error name that LastError returns.
 */
#include "pcnet/network_manager_bus.h"

#include <systemd/sd-bus.h>

#include <cstdarg>

#include "platform/message_pump.h"

namespace qarvel {
namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kPath[] = "/org/freedesktop/NetworkManager";
constexpr uint64_t kCallUsec = 10'000'000;
// A checkpoint may wait for the user's password.
constexpr uint64_t kAuthorisedCallUsec = 300'000'000;
// How often the window system is served while a call waits.
constexpr uint64_t kPumpUsec = 20'000;

// Lives on the stack of Call and is filled in by OnReply while Call processes the bus.
struct PendingCall {
    bool done = false;
    sd_bus_message* reply = nullptr;
};

int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* call = static_cast<PendingCall*>(userdata);
    // sd-bus keeps the message only for the length of the callback, so a reference is taken for
    // Call to use afterwards.
    call->reply = sd_bus_message_ref(reply);
    call->done = true;
    return 0;
}

// Frees a reply on every way out.
struct Reply {
    sd_bus_message* message;
    ~Reply() { sd_bus_message_unref(message); }
    explicit operator bool() const { return message != nullptr; }
};

}  // namespace

NetworkManagerBus::NetworkManagerBus() {
    // A null bus is a valid state: NewCall and Call check for it, so each request then fails
    // without a crash.
    if (sd_bus_open_system(&m_bus) < 0) m_bus = nullptr;
}

NetworkManagerBus::~NetworkManagerBus() {
    sd_bus_flush_close_unref(m_bus);
}

sd_bus_message* NetworkManagerBus::NewCall(const char* member, const char* types, ...) {
    sd_bus_message* message = nullptr;
    if (!m_bus ||
        sd_bus_message_new_method_call(m_bus, &message, kService, kPath, kService, member) < 0)
        return nullptr;
    va_list arguments;
    va_start(arguments, types);
    // Signature and arguments must agree, since neither the compiler nor sd-bus can check variadic
    // arguments against the types string.
    const int appended = types ? sd_bus_message_appendv(message, types, arguments) : 0;
    va_end(arguments);
    // sd_bus_message_unref returns null, so this both frees the message and reports the failure.
    if (appended < 0) return sd_bus_message_unref(message);
    return message;
}

sd_bus_message* NetworkManagerBus::Call(sd_bus_message* message, uint64_t timeoutUsec) {
    // Set in advance for failures that bring no error reply: no bus, nothing sent, or the
    // connection lost while waiting. A reply overwrites or clears it.
    m_lastError = "org.freedesktop.DBus.Error.Disconnected";
    if (!m_bus || !message) {
        sd_bus_message_unref(message);
        return nullptr;
    }
    PendingCall call;
    sd_bus_slot* slot = nullptr;
    const int sent = sd_bus_call_async(m_bus, &slot, message, OnReply, &call, timeoutUsec);
    // The pending call holds its own reference, so ours can go whether or not sending worked.
    sd_bus_message_unref(message);
    if (sent < 0) return nullptr;
    // sd-bus ends the call with an error reply of its own when the time is up.
    while (!call.done) {
        const int processed = sd_bus_process(m_bus, nullptr);
        if (processed < 0) break;
        // Something was handled, perhaps our reply, so look at done again before waiting. Only an
        // idle bus leads on to the pump and the wait, which lasts at most 20 ms before the windows
        // are served again.
        if (processed > 0) continue;
        PumpOneMessage();
        if (sd_bus_wait(m_bus, kPumpUsec) < 0) break;
    }
    // Dropping the slot also cancels a call still pending after a break; otherwise OnReply could
    // later write to the PendingCall of a function that has returned.
    sd_bus_slot_unref(slot);
    if (!call.reply) return nullptr;
    if (const sd_bus_error* error = sd_bus_message_get_error(call.reply)) {
        m_lastError = error->name ? error->name : "";
        sd_bus_message_unref(call.reply);
        return nullptr;
    }
    m_lastError.clear();
    return call.reply;
}

bool NetworkManagerBus::Running() {
    if (!m_bus) return false;
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_method_call(m_bus, &message, "org.freedesktop.DBus",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "NameHasOwner") < 0 ||
        sd_bus_message_append(message, "s", kService) < 0) {
        sd_bus_message_unref(message);
        return false;
    }
    const Reply reply{Call(message, kCallUsec)};
    // sd-bus stores a D-Bus boolean in an int, so a bool here would be overwritten beyond its
    // size.
    int owned = 0;
    return reply && sd_bus_message_read(reply.message, "b", &owned) > 0 && owned;
}

std::map<std::string, std::string> NetworkManagerBus::Permissions() {
    std::map<std::string, std::string> permissions;
    const Reply reply{Call(NewCall("GetPermissions"), kCallUsec)};
    if (!reply || sd_bus_message_enter_container(reply.message, 'a', "{ss}") <= 0)
        return permissions;
    const char* name = nullptr;
    const char* answer = nullptr;
    // The two strings belong to the reply, so they are copied into the map while it is alive. The
    // loop ends at the end of the array or at an entry that cannot be read, keeping what came
    // before.
    while (sd_bus_message_read(reply.message, "{ss}", &name, &answer) > 0)
        permissions[name] = answer;
    return permissions;
}

std::string NetworkManagerBus::DeviceOf(const std::string& interface) {
    const Reply reply{Call(NewCall("GetDeviceByIpIface", "s", interface.c_str()), kCallUsec)};
    const char* path = nullptr;
    // The returned string is built before reply is destroyed, which matters because path points
    // into the reply.
    return reply && sd_bus_message_read(reply.message, "o", &path) > 0 ? path : "";
}

std::string NetworkManagerBus::CreateCheckpoint(const std::string& device,
                                                unsigned rollbackSeconds) {
    // No flags: a device already in another checkpoint (another program's change under way)
    // is refused rather than taken over.
    sd_bus_message* message =
        NewCall("CheckpointCreate", "aouu", 1, device.c_str(), rollbackSeconds, 0u);
    // Without this flag the service may not have polkit ask for a password and would refuse
    // instead. It must be set before Call sends the message.
    if (message) sd_bus_message_set_allow_interactive_authorization(message, 1);
    const Reply reply{Call(message, kAuthorisedCallUsec)};
    const char* path = nullptr;
    return reply && sd_bus_message_read(reply.message, "o", &path) > 0 ? path : "";
}

bool NetworkManagerBus::AdjustRollbackTimeout(const std::string& checkpoint,
                                              unsigned rollbackSeconds) {
    // Success is any reply that is not an error; the reply's content is not read. The temporary
    // Reply frees it at the end of the statement.
    return static_cast<bool>(Reply{
        Call(NewCall("CheckpointAdjustRollbackTimeout", "ou", checkpoint.c_str(), rollbackSeconds),
             kCallUsec)});
}

bool NetworkManagerBus::Rollback(const std::string& checkpoint) {
    return static_cast<bool>(
        Reply{Call(NewCall("CheckpointRollback", "o", checkpoint.c_str()), kAuthorisedCallUsec)});
}

bool NetworkManagerBus::Destroy(const std::string& checkpoint) {
    return static_cast<bool>(
        Reply{Call(NewCall("CheckpointDestroy", "o", checkpoint.c_str()), kCallUsec)});
}

}  // namespace qarvel
