/*
 * Keeps one running process per bundle through a name on the session bus, and shows desktop
 * notifications through the freedesktop service. claimInstance registers the channel object and
 * then requests the name; a later start instead calls Deliver, OpenURL or Raise through
 * callRunningInstance. Each call returns one string, empty meaning accepted, which becomes a
 * PushForward. channelMethod hands incoming calls to the InstanceHandlers held in a heap Channel
 * passed as user data. FreedesktopNotifier connects on first use, sends Notify without blocking,
 * and keeps each activation callback under the id the service returns until the notification is
 * opened or closed.
 */
#include "gtk/DBusPush.h"

#include "base/IdentifierNames.h"
#include "base/Log.h"
#include "base/RunLoop.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>

namespace gtkbackend {

namespace {

    constexpr const char* channelPath = "/org/siteshell/Push";
    constexpr const char* channelInterface = "org.siteshell.Push";
    // Every method answers one string, empty for accepted; this is the only interface, which the
    // interfaces[0] lookup in claimInstance relies on.
    constexpr const char* channelXML = "<node><interface name='org.siteshell.Push'>"
                                       "<method name='Deliver'><arg type='s' name='envelope' direction='in'/><arg type='s' name='error' direction='out'/></method>"
                                       "<method name='OpenURL'><arg type='s' name='url' direction='in'/><arg type='s' name='error' direction='out'/></method>"
                                       "<method name='Raise'><arg type='s' name='error' direction='out'/></method>"
                                       "</interface></node>";

    constexpr const char* notificationsName = "org.freedesktop.Notifications";
    constexpr const char* notificationsPath = "/org/freedesktop/Notifications";
    // Synchronous calls below block the caller for up to this long when the other side does not
    // answer.
    constexpr int callTimeoutMs = 5000;

    // RequestName's flag and answers (the bus's own numbers).
    constexpr guint32 doNotQueue = 4;
    constexpr guint32 primaryOwner = 1;
    // Both answers mean this connection holds the name; accepting alreadyOwner lets a repeated
    // claim on the same connection still succeed.
    constexpr guint32 alreadyOwner = 4;

    struct Channel {
        InstanceHandlers handlers;
        GDBusNodeInfo* node { nullptr };
        // The connection that holds the name, for the life of the process.
        GRefPtr<GDBusConnection> bus;
    };

    // Every known method replies with one "(s)" string. For example, with maximumPushSize 1000 a
    // 1200-byte envelope gets "a push of 1200 bytes is more than 1000" and deliverPush is never
    // called.
    void channelMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* channel = static_cast<Channel*>(data);
        std::string error;
        if (g_strcmp0(method, "Deliver") == 0) {
            const gchar* envelope = nullptr;
            // "&s" borrows a pointer into the message's own data, valid while parameters lives.
            g_variant_get(parameters, "(&s)", &envelope);
            // Measured where it lies in the message, before any copy is made of it.
            std::size_t size = envelope ? std::strlen(envelope) : 0;
            if (size > channel->handlers.maximumPushSize) {
                error = "a push of " + std::to_string(size) + " bytes is more than " + std::to_string(channel->handlers.maximumPushSize);
                base::log("push channel: " + error + "; it is refused");
            } else {
                // An empty string from deliverPush reaches the sender as Delivered; a missing
                // handler always refuses.
                error = channel->handlers.deliverPush ? channel->handlers.deliverPush(envelope ? envelope : "") : "pushes are not taken here";
            }
        } else if (g_strcmp0(method, "OpenURL") == 0) {
            const gchar* url = nullptr;
            g_variant_get(parameters, "(&s)", &url);
            // OpenURL and Raise leave error empty, so their sender always sees Delivered.
            if (channel->handlers.openURL)
                channel->handlers.openURL(url ? url : "");
        } else if (g_strcmp0(method, "Raise") == 0) {
            if (channel->handlers.raise)
                channel->handlers.raise();
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
            // An invocation takes exactly one reply; returning here keeps the "(s)" reply below
            // from following the error.
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", error.c_str()));
    }

    const GDBusInterfaceVTable channelVTable = { channelMethod, nullptr, nullptr, { nullptr } };

    // NO_AUTO_START keeps the bus from launching anything for the name. A name nobody owns yields
    // NoRunningInstance, so the caller can run as the instance itself. Any other failure, a
    // timeout for instance, is Refused with the bus's message.
    PushForward callRunningInstance(const std::string& busName, const char* method, GVariant* parameters, std::string& error)
    {
        GRefPtr<GVariant> arguments;
        if (parameters)
            arguments = parameters;
        GUniqueOutPtr<GError> busError;
        auto bus = adoptGRef(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, busError.outPtr()));
        // No session bus counts as no running instance.
        if (!bus)
            return PushForward::NoRunningInstance;
        GUniqueOutPtr<GError> callError;
        auto reply = adoptGRef(g_dbus_connection_call_sync(bus, busName.c_str(), channelPath, channelInterface, method,
            arguments.get(), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr, callError.outPtr()));
        if (!reply) {
            if (g_error_matches(callError.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) || g_error_matches(callError.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
                return PushForward::NoRunningInstance;
            error = callError ? callError->message : "no answer";
            return PushForward::Refused;
        }
        const gchar* answer = nullptr;
        g_variant_get(reply, "(&s)", &answer);
        error = answer ? answer : "";
        // A nonempty answer is the instance's reason for refusing, handed back through error.
        return error.empty() ? PushForward::Delivered : PushForward::Refused;
    }

} // namespace

std::string pushChannelBusName(const std::string& bundleIdentifier)
{
    // Two bundles never share a channel: one app's push never reaches the other.
    constexpr std::string_view prefix = "org.siteshell.Push.";
    // The prefix's length is passed along with the identifier to build the last element of the
    // name.
    return std::string(prefix) + base::busNameElementForIdentifier(bundleIdentifier, prefix.size());
}

PushForward forwardPushToRunningInstance(const std::string& busName, const std::string& envelopeJson, std::string& error)
{
    return callRunningInstance(busName, "Deliver", g_variant_new("(s)", envelopeJson.c_str()), error);
}

PushForward forwardURLToRunningInstance(const std::string& busName, const std::string& url, std::string& error)
{
    return callRunningInstance(busName, "OpenURL", g_variant_new("(s)", url.c_str()), error);
}

PushForward raiseRunningInstance(const std::string& busName, std::string& error)
{
    // Raise takes no arguments, so the call carries none.
    return callRunningInstance(busName, "Raise", nullptr, error);
}

// The steps run in a fixed order: connect, register the object, then request the name. Every
// failure after registering removes the object, so a process that does not get the name serves no
// calls.
InstanceClaim claimInstance(const std::string& busName, InstanceHandlers handlers)
{
    GUniqueOutPtr<GError> error;
    auto bus = adoptGRef(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.outPtr()));
    // Without a bus this start runs on its own, and says nothing of it: a bundle that cannot
    // be used still ends with its one line.
    if (!bus)
        return InstanceClaim::NoBus;
    // The app goes on when the bus goes away; it only stops serving later starts.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // Lives as long as the process, like the name it serves (a start that does not get the name
    // ends soon).
    auto* channel = new Channel { std::move(handlers), g_dbus_node_info_new_for_xml(channelXML, nullptr), bus };
    // The object is there before the name, so a start that finds the name finds what serves it.
    GUniqueOutPtr<GError> registerError;
    // The channel becomes channelMethod's data for every call on this path.
    guint object = g_dbus_connection_register_object(bus, channelPath, channel->node->interfaces[0], &channelVTable, channel, nullptr, registerError.outPtr());
    if (!object) {
        base::log(std::string("push channel: ") + (registerError ? registerError->message : "cannot register"));
        return InstanceClaim::NoBus;
    }
    GUniqueOutPtr<GError> callError;
    auto reply = adoptGRef(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", busName.c_str(), doNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, callError.outPtr()));
    if (!reply) {
        g_dbus_connection_unregister_object(bus, object);
        base::log("push channel: the bus did not give " + busName + ": " + (callError ? callError->message : "no answer") + "; this start runs on its own");
        return InstanceClaim::NoBus;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    // Any other answer means another connection holds the name.
    if (answer != primaryOwner && answer != alreadyOwner) {
        g_dbus_connection_unregister_object(bus, object);
        return InstanceClaim::RunningElsewhere;
    }
    return InstanceClaim::Claimed;
}

FreedesktopNotifier::FreedesktopNotifier(std::string applicationName)
    : m_applicationName(std::move(applicationName))
{
}

// Connects once and keeps the connection; after a failure nothing is stored, so the next show
// tries again.
bool FreedesktopNotifier::ensureConnection()
{
    if (m_connection)
        return true;
    GUniqueOutPtr<GError> error;
    auto connection = adoptGRef(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.outPtr()));
    if (!connection) {
        base::log(std::string("desktop notification: no session bus: ") + (error ? error->message : ""));
        return false;
    }
    m_connection = std::move(connection);
    // Both subscriptions match only signals from the notification service's name and path, with
    // this notifier as their data; ids this notifier did not store are ignored in the handlers.
    m_actionSubscription = DBusSignalSubscription(m_connection,
        g_dbus_connection_signal_subscribe(m_connection, nullptr, notificationsName, "ActionInvoked", notificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            reinterpret_cast<GDBusSignalCallback>(&FreedesktopNotifier::actionInvoked), this, nullptr));
    m_closedSubscription = DBusSignalSubscription(m_connection,
        g_dbus_connection_signal_subscribe(m_connection, nullptr, notificationsName, "NotificationClosed", notificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            reinterpret_cast<GDBusSignalCallback>(&FreedesktopNotifier::notificationClosed), this, nullptr));
    return true;
}

void FreedesktopNotifier::show(const std::string& title, const std::string& body, std::function<void()> activated)
{
    if (!ensureConnection())
        return;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions come as key and label pairs; "default" is the key actionInvoked accepts, and the
    // next string is its label.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "打开");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Notify's arguments in order: application name, 0 so a new notification is made rather than
    // one replaced, no icon, summary, body, actions, no hints, and -1 for the server's own expiry.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", m_applicationName.c_str(), 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1);

    struct Pending {
        FreedesktopNotifier* notifier;
        std::function<void()> activated;
    };
    // The notifier is installed for the life of the process; the reply finds it there.
    auto* pending = new Pending { this, std::move(activated) };
    // Asynchronous, so show returns without waiting for the service; the callback takes ownership
    // of pending.
    g_dbus_connection_call(
        m_connection, notificationsName, notificationsPath, notificationsName, "Notify",
        parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Owning pending here frees it on every path out, including the failed reply.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GUniqueOutPtr<GError> error;
            auto reply = adoptGRef(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.outPtr()));
            if (!reply) {
                base::log(std::string("desktop notification: the notification service did not answer: ") + (error ? error->message : ""));
                return;
            }
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            base::log("desktop notification shown: " + std::to_string(id));
            // The callback is stored only once the id is known, under that id.
            pending->notifier->m_shown[id] = std::move(pending->activated);
        },
        pending);
}

// Acts only on the default action of a notification this notifier showed. The entry is removed
// before its callback is posted, so a repeated signal for that id finds nothing. The callback runs
// later on the main queue, outside the signal handler.
void FreedesktopNotifier::actionInvoked(void*, const char*, const char*, const char*, const char*, void* parameters, void* self)
{
    auto* notifier = static_cast<FreedesktopNotifier*>(self);
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(static_cast<GVariant*>(parameters), "(u&s)", &id, &action);
    auto shown = notifier->m_shown.find(id);
    if (shown == notifier->m_shown.end() || g_strcmp0(action, "default") != 0)
        return;
    auto activated = std::move(shown->second);
    notifier->m_shown.erase(shown);
    if (activated)
        base::MainQueue::async(std::move(activated));
}

void FreedesktopNotifier::notificationClosed(void*, const char*, const char*, const char*, const char*, void* parameters, void* self)
{
    auto* notifier = static_cast<FreedesktopNotifier*>(self);
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(static_cast<GVariant*>(parameters), "(uu)", &id, &reason);
    // Erasing an id that is not stored does nothing; a closed notification's callback is dropped
    // whatever the reason.
    notifier->m_shown.erase(id);
}

} // namespace gtkbackend
