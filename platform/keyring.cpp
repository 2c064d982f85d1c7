/*
 * Makes libsecret's asynchronous calls look synchronous, with a time limit on each. The lookup,
 * store and clear functions each build a KeyringCall, start the libsecret call with its
 * cancellable and its Finished callback, then pass the result of Wait() to the matching finish
 * function. The KeyringCall has to exist before the libsecret call starts, because its constructor
 * installs the main context on which the callback arrives.
 */
#include "platform/keyring.h"

#include <libsecret/secret.h>

namespace qarvel {
namespace {

// How long the keyring is given for one answer.
constexpr guint kKeyringWaitMs = 5000;

const SecretSchema* RouterLoginSchema() {
    // The schema name is matched along with the router attribute, so changing either leaves
    // passwords already stored unfindable.
    static const SecretSchema schema = {
        "org.qarvel.wizard.RouterLogin",
        SECRET_SCHEMA_NONE,
        {{"router", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// One asynchronous call, run on a main context of its own until it is finished, or cancelled
// when the wait is over.
class KeyringCall {
  public:
    KeyringCall() : m_context(g_main_context_new()), m_cancel(g_cancellable_new()) {
        // An asynchronous GLib call reports to the context that is the thread's default when it
        // starts, so only iterating this one delivers the result.
        g_main_context_push_thread_default(m_context);
    }
    ~KeyringCall() {
        if (m_result) g_object_unref(m_result);
        g_object_unref(m_cancel);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    KeyringCall(const KeyringCall&) = delete;
    KeyringCall& operator=(const KeyringCall&) = delete;

    GCancellable* Cancellable() const { return m_cancel; }
    static void Finished(GObject*, GAsyncResult* result, gpointer self) {
        // GLib promises the result only during the callback; the extra reference keeps it until
        // the destructor.
        static_cast<KeyringCall*>(self)->m_result = G_ASYNC_RESULT(g_object_ref(result));
    }
    // The call's result once it has ended (cancelled or not).
    GAsyncResult* Wait() {
        // Timing out only cancels the call. The loop still runs until Finished has been called, so
        // no callback can later reach a destroyed KeyringCall. The returned result is borrowed and
        // lives as long as this object.
        GSource* timer = g_timeout_source_new(kKeyringWaitMs);
        g_source_set_callback(
            timer,
            [](gpointer cancel) {
                g_cancellable_cancel(static_cast<GCancellable*>(cancel));
                return G_SOURCE_REMOVE;
            },
            m_cancel, nullptr);
        g_source_attach(timer, m_context);
        while (!m_result) g_main_context_iteration(m_context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        return m_result;
    }

  private:
    GMainContext* m_context;
    GCancellable* m_cancel;
    GAsyncResult* m_result = nullptr;
};

// Takes ownership of error and frees it. A cancelled call also ends here, so a timeout reads as
// NoService.
KeyringResult Failed(GError* error, std::string* why) {
    if (why) *why = error && error->message ? error->message : "Secret Service";
    if (error) g_error_free(error);
    return KeyringResult::NoService;
}

}  // namespace

KeyringResult LookUpRouterPassword(const std::string& router, std::string& password, std::string* why) {
    password.clear();
    KeyringCall call;
    secret_password_lookup(RouterLoginSchema(), call.Cancellable(), KeyringCall::Finished, &call, "router",
                           router.c_str(), nullptr);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_finish(call.Wait(), &error);
    if (error) return Failed(error, why);
    // Null without an error means the keyring answered but has no matching entry.
    if (!found) return KeyringResult::NotFound;
    password = found;
    secret_password_free(found);  // wiped
    return KeyringResult::Ok;
}

KeyringResult StoreRouterPassword(const std::string& router, const std::string& password, std::string* why) {
    KeyringCall call;
    const std::string label = "Router password (" + router + ")";
    // An entry with the same router attribute is replaced, not duplicated.
    secret_password_store(RouterLoginSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                          call.Cancellable(), KeyringCall::Finished, &call, "router", router.c_str(), nullptr);
    GError* error = nullptr;
    if (!secret_password_store_finish(call.Wait(), &error)) return Failed(error, why);
    return KeyringResult::Ok;
}

KeyringResult ForgetRouterPassword(const std::string& router, std::string* why) {
    KeyringCall call;
    secret_password_clear(RouterLoginSchema(), call.Cancellable(), KeyringCall::Finished, &call, "router",
                          router.c_str(), nullptr);
    GError* error = nullptr;
    // FALSE with no error means nothing matched, which is reported as NotFound.
    const gboolean removed = secret_password_clear_finish(call.Wait(), &error);
    if (error) return Failed(error, why);
    return removed ? KeyringResult::Ok : KeyringResult::NotFound;
}

}  // namespace qarvel
