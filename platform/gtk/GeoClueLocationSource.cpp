/*
 * Reads location fixes from GeoClue2 over the system bus using asynchronous calls. start() gets
 * the bus synchronously and asks the manager for a client. clientReady() then subscribes to the
 * client's LocationUpdated signal and sets DesktopId, then RequestedAccuracyLevel, then calls
 * Start, each step issued from the previous step's reply. Each update makes readLocation() fetch
 * the new location object's properties and pass the coordinates to the handler. m_running gates
 * every step. Replies and failure reports hold only a weak pointer, so the object must be owned by
 * a std::shared_ptr for any of them to run.
 */
#include "gtk/GeoClueLocationSource.h"

#include "base/Log.h"
#include "base/RunLoop.h"

#include <gio/gio.h>

namespace gtkbackend {

namespace {

    constexpr const char* service = "org.freedesktop.GeoClue2";
    constexpr const char* managerPath = "/org/freedesktop/GeoClue2/Manager";
    constexpr const char* managerInterface = "org.freedesktop.GeoClue2.Manager";
    constexpr const char* clientInterface = "org.freedesktop.GeoClue2.Client";
    constexpr const char* locationInterface = "org.freedesktop.GeoClue2.Location";
    constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
    // GeoClue's accuracy levels: country 1, city 4, neighbourhood 5, street 6, exact 8.
    constexpr guint32 exactAccuracy = 8;
    // The service may be started on demand; a bound keeps a silent bus from holding the request.
    constexpr int callTimeoutMs = 10000;

} // namespace

// One per call, freed by its reply callback; the weak pointer lets a reply that arrives after the
// source is gone be dropped.
struct GeoClueLocationSource::Call {
    std::weak_ptr<GeoClueLocationSource> source;
    std::function<void(GVariant*, const std::string&)> done;
};

GeoClueLocationSource::GeoClueLocationSource(std::string desktopId)
    : m_desktopId(std::move(desktopId))
{
}

GeoClueLocationSource::~GeoClueLocationSource()
{
    m_subscription.unsubscribe();
    // Stop is sent only once a client path is known; no reply is awaited.
    if (m_bus && m_running && !m_clientPath.empty())
        g_dbus_connection_call(m_bus, service, m_clientPath.c_str(), clientInterface, "Stop", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr, nullptr);
}

void GeoClueLocationSource::call(const std::string& path, const char* interface, const char* method, GVariant* parameters, std::function<void(GVariant*, const std::string&)> done)
{
    // Ownership passes to the unique_ptr in the reply callback.
    auto* pending = new Call { weak_from_this(), std::move(done) };
    g_dbus_connection_call(
        m_bus, service, path.c_str(), interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> pending(static_cast<Call*>(data));
            GUniqueOutPtr<GError> error;
            // The reply is null on error and is adopted as a full reference.
            auto reply = adoptGRef(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.outPtr()));
            std::string message = error ? error->message : "";
            // The done callbacks capture this as a raw pointer, so they run only while the source
            // is still alive.
            if (pending->source.lock())
                pending->done(reply.get(), message);
        },
        pending);
}

void GeoClueLocationSource::start(Handler handler)
{
    m_handler = std::move(handler);
    m_running = true;
    if (!m_bus) {
        GUniqueOutPtr<GError> error;
        // The bus is fetched once and kept across later starts.
        m_bus = adoptGRef(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, error.outPtr()));
        if (!m_bus) {
            fail(std::string("no system bus: ") + (error ? error->message : ""));
            return;
        }
    }
    call(managerPath, managerInterface, "GetClient", nullptr, [this](GVariant* reply, const std::string& error) {
        if (!reply)
            return fail("GeoClue2 did not answer: " + error);
        const gchar* path = nullptr;
        // The "&o" path is borrowed from the reply and is copied into a std::string by
        // clientReady().
        g_variant_get(reply, "(&o)", &path);
        clientReady(path ? path : "");
    });
}

void GeoClueLocationSource::clientReady(const std::string& path)
{
    // A stop() may come before the manager answers.
    if (!m_running)
        return;
    m_clientPath = path;
    auto updated = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data) {
        auto* self = static_cast<GeoClueLocationSource*>(data);
        const gchar* oldPath = nullptr;
        const gchar* newPath = nullptr;
        // The signal carries the old and the new location object paths; only the new one is read.
        g_variant_get(parameters, "(&o&o)", &oldPath, &newPath);
        if (newPath)
            self->readLocation(newPath);
    };
    // Assigning cancels any earlier subscription. The match is on interface, member and this
    // client's path, from any sender.
    m_subscription = DBusSignalSubscription(m_bus,
        g_dbus_connection_signal_subscribe(m_bus, nullptr, clientInterface, "LocationUpdated", m_clientPath.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, updated, this, nullptr));
    // The service refuses to start a client that does not name its application.
    call(m_clientPath, propertiesInterface, "Set", g_variant_new("(ssv)", clientInterface, "DesktopId", g_variant_new_string(m_desktopId.c_str())),
        [this](GVariant* reply, const std::string& error) {
            if (!reply)
                return fail("GeoClue2 client: " + error);
            // The accuracy is set only after DesktopId is accepted, and Start is called only after
            // both.
            call(m_clientPath, propertiesInterface, "Set", g_variant_new("(ssv)", clientInterface, "RequestedAccuracyLevel", g_variant_new_uint32(exactAccuracy)),
                [this](GVariant* reply, const std::string& error) {
                    if (!reply)
                        return fail("GeoClue2 client: " + error);
                    call(m_clientPath, clientInterface, "Start", nullptr, [this](GVariant* reply, const std::string& error) {
                        if (!reply)
                            fail("GeoClue2 refused to start: " + error);
                    });
                });
        });
}

void GeoClueLocationSource::readLocation(const std::string& path)
{
    if (!m_running)
        return;
    call(path, propertiesInterface, "GetAll", g_variant_new("(s)", locationInterface), [this](GVariant* reply, const std::string& error) {
        if (!m_running)
            return;
        if (!reply)
            return fail("GeoClue2 location: " + error);
        GVariant* raw = nullptr;
        // "@a{sv}" yields a new reference, which adoptGRef takes over.
        g_variant_get(reply, "(@a{sv})", &raw);
        auto properties = adoptGRef(raw);
        services::Location fix;
        // g_variant_lookup returns false when the key is missing or its value is not a double.
        bool haveLatitude = g_variant_lookup(properties, "Latitude", "d", &fix.latitude);
        bool haveLongitude = g_variant_lookup(properties, "Longitude", "d", &fix.longitude);
        if (!haveLatitude || !haveLongitude)
            return fail("GeoClue2 location without coordinates");
        // A fix comes with an empty error string.
        m_handler(fix, {});
    });
}

void GeoClueLocationSource::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // The client path and the subscription are kept; a later start() asks the manager for a client
    // again.
    if (m_bus && !m_clientPath.empty())
        g_dbus_connection_call(m_bus, service, m_clientPath.c_str(), clientInterface, "Stop", nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr, nullptr);
}

void GeoClueLocationSource::fail(const std::string& error)
{
    // After stop(), errors are dropped without being logged.
    if (!m_running)
        return;
    base::log("location source: " + error);
    // Reported from the main queue, never from inside start().
    base::MainQueue::async([weakSelf = weak_from_this(), error] {
        auto self = weakSelf.lock();
        if (self && self->m_running)
            self->m_handler(std::nullopt, error);
    });
}

} // namespace gtkbackend
