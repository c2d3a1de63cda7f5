// The one-shot location of the real program against a GeoClue2 service on a bus of the test's
// own (given to the program as its system bus): the client names the app, asks for the exact
// level, starts, and the first fix is logged and ends the request. With no service on the bus,
// the request fails with "location error". The source itself, started again after a stop, reads
// each update once.
#include "common/ScratchFolder.h"
#include "gtk/GeoClueLocationSource.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/RunningProgram.h"
#include "support/SessionBus.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <optional>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::RunningProgram;

namespace {

// Object paths shared by the registrations, the GetClient reply and the LocationUpdated signal, so
// the client path the program is given and the location path it is told to read are the ones that
// answer.
constexpr const char* clientPath = "/org/freedesktop/GeoClue2/Client/1";
constexpr const char* locationPath = "/org/freedesktop/GeoClue2/Location/1";

// Plays the location service on the test's private bus: it owns the service name, exports a
// manager, one client and one location object from a single introspection tree, and records what
// the program sets and calls so the tests can check it afterwards.
class FakeGeoClue {
public:
    explicit FakeGeoClue(const std::string& address)
    {
        // Registers as a message bus connection, which owning a well-known name needs; on failure
        // the constructor returns early, the other members stay unset, and ready() never turns
        // true, so the test's wait fails.
        m_connection = g_dbus_connection_new_for_address_sync(address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, nullptr);
        if (!m_connection)
            return;
        // The XML lists Manager, Client and Location in that order, and the three registrations
        // below take interfaces[0], [1] and [2] by that order, so reordering the XML attaches the
        // wrong interface to each path.
        m_node = g_dbus_node_info_new_for_xml(
            "<node>"
            "<interface name='org.freedesktop.GeoClue2.Manager'><method name='GetClient'><arg type='o' direction='out'/></method></interface>"
            "<interface name='org.freedesktop.GeoClue2.Client'><method name='Start'/><method name='Stop'/>"
            "<property name='DesktopId' type='s' access='readwrite'/><property name='RequestedAccuracyLevel' type='u' access='readwrite'/>"
            "<signal name='LocationUpdated'><arg type='o'/><arg type='o'/></signal></interface>"
            "<interface name='org.freedesktop.GeoClue2.Location'><property name='Latitude' type='d' access='read'/><property name='Longitude' type='d' access='read'/></interface>"
            "</node>",
            nullptr);
        // One vtable serves all three objects: call, get and set tell them apart only by method or
        // property name, never by path or interface.
        static const GDBusInterfaceVTable table = { &FakeGeoClue::call, &FakeGeoClue::get, &FakeGeoClue::set, { nullptr } };
        g_dbus_connection_register_object(m_connection, "/org/freedesktop/GeoClue2/Manager", m_node->interfaces[0], &table, this, nullptr, nullptr);
        g_dbus_connection_register_object(m_connection, clientPath, m_node->interfaces[1], &table, this, nullptr, nullptr);
        g_dbus_connection_register_object(m_connection, locationPath, m_node->interfaces[2], &table, this, nullptr, nullptr);
        // Owning the name completes later; the name-acquired callback sets m_named, which ready()
        // reports, and the tests wait for it before starting anything that looks the service up.
        m_owner = g_bus_own_name_on_connection(
            m_connection, "org.freedesktop.GeoClue2", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeGeoClue*>(self)->m_named = true; }, nullptr, this, nullptr);
    }
    // Each release is guarded because a failed connection leaves the name and node unset.
    ~FakeGeoClue()
    {
        if (m_owner)
            g_bus_unown_name(m_owner);
        if (m_node)
            g_dbus_node_info_unref(m_node);
        if (m_connection)
            g_object_unref(m_connection);
    }

    bool ready() const { return m_named; }
    std::string desktopId;
    unsigned accuracy { 0 };
    // True only if DesktopId was already non-empty when Start arrived, that is, the client named
    // itself before starting.
    bool startedWithDesktopId { false };
    bool stopped { false };
    // stopped flips at the first Stop; stops counts every one, so the restart test can wait for
    // the stop of each round.
    unsigned stops { 0 };
    // One Latitude read is expected per LocationUpdated; the restart test checks this count.
    unsigned latitudeReads { 0 };

private:
    // Dispatches by method name alone: GetClient returns the fixed client path, Start records and
    // emits an update, and any other method, which on these interfaces can only be Stop, counts as
    // a stop.
    static void call(GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<FakeGeoClue*>(data);
        std::string name = method;
        if (name == "GetClient") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", clientPath));
        } else if (name == "Start") {
            self->startedWithDesktopId = !self->desktopId.empty();
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // The fix is signalled right after queuing Start's reply, with old location "/" and
            // new location locationPath, from which the client reads the fixed coordinates.
            g_dbus_connection_emit_signal(connection, nullptr, clientPath, "org.freedesktop.GeoClue2.Client", "LocationUpdated", g_variant_new("(oo)", "/", locationPath), nullptr);
        } else {
            self->stopped = true;
            ++self->stops;
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
    // Latitude 31.23 and longitude 121.47 are what the first test expects in the log, printed with
    // six decimals; any property not named here reads back as the accuracy.
    static GVariant* get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**, gpointer data)
    {
        auto* self = static_cast<FakeGeoClue*>(data);
        std::string name = property;
        if (name == "Latitude") {
            ++self->latitudeReads;
            return g_variant_new_double(31.23);
        }
        if (name == "Longitude")
            return g_variant_new_double(121.47);
        if (name == "DesktopId")
            return g_variant_new_string(self->desktopId.c_str());
        return g_variant_new_uint32(self->accuracy);
    }
    // Any property other than DesktopId is taken as a uint32 into accuracy.
    static gboolean set(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GVariant* value, GError**, gpointer data)
    {
        auto* self = static_cast<FakeGeoClue*>(data);
        if (std::string(property) == "DesktopId")
            self->desktopId = g_variant_get_string(value, nullptr);
        else
            self->accuracy = g_variant_get_uint32(value);
        return TRUE;
    }

    GDBusConnection* m_connection { nullptr };
    GDBusNodeInfo* m_node { nullptr };
    unsigned m_owner { 0 };
    bool m_named { false };
};

class LocationGeoClue : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        // Without a running dbus-daemon there is no bus to host the fake or to hand the program as
        // its system bus.
        ASSERT_TRUE(m_bus.valid()) << "no dbus-daemon";
        m_scratch.emplace("siteshell-location");
        m_root = m_scratch->path();
        testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "Where", "url": "http://127.0.0.1:9/", "isSupportLocation": true })");
        fs::copy_file(fs::path(SITESHELL_SOURCE_DIR) / "resources/Info.plist", m_root / "bundle/Info.plist");
    }

    // Points the program's system bus at the private bus, so its location lookups reach the fake
    // or find nothing, and keeps config and cache inside the scratch folder; the program's output
    // goes to app.txt for the log checks.
    std::unique_ptr<RunningProgram> start()
    {
        return std::make_unique<RunningProgram>(std::vector<std::string> { SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() },
            RunningProgram::Environment { { "DBUS_SYSTEM_BUS_ADDRESS", m_bus.address() }, { "XDG_CONFIG_HOME", (m_root / "config").string() },
                { "XDG_CACHE_HOME", (m_root / "cache").string() } },
            m_root / "app.txt");
    }

    testsupport::PrivateSessionBus m_bus;
    std::optional<testsupport::ScratchFolder> m_scratch;
    fs::path m_root;
};

TEST_F(LocationGeoClue, TheFirstFixIsLoggedAndEndsTheRequest)
{
    FakeGeoClue geoclue(m_bus.address());
    // Waiting for the name first means the program's lookup cannot race the fake's registration
    // and log a location error.
    ASSERT_TRUE(testsupport::runUntil([&] { return geoclue.ready(); }, 10));
    auto app = start();
    // The program's Stop after its first fix is the sign the request ended; 30 seconds leave room
    // for the program to start.
    ASSERT_TRUE(testsupport::runUntil([&] { return geoclue.stopped; }, 30)) << app->log();
    EXPECT_TRUE(app->waitForLog("纬度:31.230000 经度:121.470000")) << app->log();
    EXPECT_NE(app->log().find("requestWhenInUseAuthorization"), std::string::npos);
    EXPECT_EQ(geoclue.desktopId, "siteshell");
    EXPECT_EQ(geoclue.accuracy, 8u) << "the exact level";
    EXPECT_TRUE(geoclue.startedWithDesktopId);
    EXPECT_EQ(app->log().find("location error"), std::string::npos);
}

// Each start subscribes to the client's updates; a start after a stop must not leave the earlier
// subscription listening too (each update read twice, and a handler left on a freed source).
TEST_F(LocationGeoClue, ASourceStartedAgainReadsEachUpdateOnce)
{
    FakeGeoClue geoclue(m_bus.address());
    ASSERT_TRUE(testsupport::runUntil([&] { return geoclue.ready(); }, 10));
    // The source's system bus, opened at its first start.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().c_str(), 1);
    auto source = std::make_shared<gtkbackend::GeoClueLocationSource>("siteshell");
    unsigned fixes = 0;
    // Stops the source from inside its own callback at each fix, the way the program's one-shot
    // request ends.
    auto firstFixStops = [&](std::optional<services::Location> fix, const std::string&) {
        if (fix) {
            ++fixes;
            source->stop();
        }
    };
    // Round 2 starts only after the fake has counted round 1's Stop, so the second start always
    // follows a completed stop.
    for (unsigned round = 1; round <= 2; ++round) {
        source->start(firstFixStops);
        // Every read the update asked for reaches the service before the stop that follows it.
        ASSERT_TRUE(testsupport::runUntil([&] { return geoclue.stops == round; }, 10)) << "round " << round;
    }
    // If round 1's subscription still listened in round 2, the second update would be read by both
    // handlers, pushing Latitude reads to three.
    EXPECT_EQ(fixes, 2u);
    EXPECT_EQ(geoclue.latitudeReads, 2u) << "one read of the location per update";
}

TEST_F(LocationGeoClue, NoServiceLogsLocationError)
{
    // No fake is created, so nothing owns the service name on the bus and the program's request
    // must fail.
    auto app = start();
    EXPECT_TRUE(app->waitForLog("location error")) << app->log();
    EXPECT_EQ(app->log().find("纬度:"), std::string::npos);
}

} // namespace
