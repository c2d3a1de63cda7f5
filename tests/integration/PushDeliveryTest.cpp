// Push notifications on the desktop, through the real program on a session bus of the test's
// own: a push file handed to the running app by a second start shows the message page, and a
// notification arriving in front is shown through the desktop's notification service, whose
// activation opens it.
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/ProgramOnBus.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/StandInService.h"
#include "support/WindowGrab.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using testsupport::RunningProgram;

namespace {

// The page loads from a closed local port: no network is needed, and the app keeps running.
const char* config = R"({ "name": "Push", "url": "http://127.0.0.1:9/", "jPushId": "J1", "supportActionBar": true })";

// The desktop's notification service, as far as the app uses it: Notify is recorded and
// answered with an id; the test may then emit the default action of that id.
class FakeNotificationService {
public:
    explicit FakeNotificationService(const std::string& address)
        : m_service(address, "org.freedesktop.Notifications",
            "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
            "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method></interface></node>",
            handlers(), { { "/org/freedesktop/Notifications", 0 } }, this)
    {
    }

    bool ready() const { return m_service.ready(); }
    const std::vector<std::string>& shown() const { return m_shown; }
    void activateDefault(unsigned id)
    {
        g_dbus_connection_emit_signal(m_service.connection(), nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
            g_variant_new("(us)", id, "default"), nullptr);
        g_dbus_connection_flush_sync(m_service.connection(), nullptr, nullptr);
    }
    static constexpr unsigned id = 41;

private:
    static const GDBusInterfaceVTable& handlers()
    {
        static const GDBusInterfaceVTable table = { &FakeNotificationService::call, nullptr, nullptr, { nullptr } };
        return table;
    }
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<FakeNotificationService*>(data);
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        self->m_shown.push_back(std::string(summary) + "|" + body);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    }

    std::vector<std::string> m_shown;
    testsupport::StandInService m_service;
};

class PushDelivery : public testsupport::ProgramOnBus {
protected:
    void SetUp() override
    {
        ProgramOnBus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::writeFile(m_root / "bundle/config.json", config);
    }
};

TEST_F(PushDelivery, AnOpenedPushHandedToTheRunningAppShowsTheMessagePage)
{
    RunningProgram app(arguments(), environment(), m_root / "app.txt");
    ASSERT_TRUE(app.waitForLog("push channel ready")) << app.log();
    ASSERT_TRUE(app.waitForLog("application icon badge: 0")) << "launched: " << app.log();

    testsupport::writeFile(m_root / "push.json", R"({ "kind": "remote", "state": "opened",
        "payload": { "aps": { "alert": "A", "extras": { "extras_content": "Message text from the push" } } } })");
    int status = testsupport::runProgram(arguments({ "--push", (m_root / "push.json").string() }), environment(), m_root / "second.txt");
    EXPECT_EQ(status, 0) << testsupport::readFile(m_root / "second.txt");
    EXPECT_NE(testsupport::readFile(m_root / "second.txt").find("push handed to the running app"), std::string::npos);
    ASSERT_TRUE(app.waitForLog("cccc")) << app.log();
    EXPECT_NE(app.log().find("didReceiveNotificationResponse received msg 123 22222"), std::string::npos) << app.log();

    // The message page: the text just below the top of the page (status strip 20, bar 44, offset 44).
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the page fades in over 0.3 s
    std::string shot = (m_root / "shot.png").string();
    ASSERT_TRUE(testsupport::grabWindowOfProcess(app.pid(), shot));
    testsupport::Screenshot picture(shot);
    ASSERT_TRUE(picture.valid());
    EXPECT_GT(picture.darkPixels(0, 112, 200, 140), 30) << "message text drawn";
    EXPECT_EQ(picture.darkPixels(0, 160, 375, 600), 0) << "the rest of the page is blank";

    // A refused file says why and changes nothing.
    testsupport::writeFile(m_root / "bad.json", R"({ "payload": "A" })");
    EXPECT_EQ(testsupport::runProgram(arguments({ "--push", (m_root / "bad.json").string() }), environment(), m_root / "bad.txt"), 2);
}

TEST_F(PushDelivery, APushInFrontIsShownByTheNotificationServiceAndActivationOpensIt)
{
    FakeNotificationService service(m_bus.address());
    ASSERT_TRUE(testsupport::runUntil([&] { return service.ready(); }, 10));
    testsupport::writeFile(m_root / "push.json", R"({ "kind": "remote", "state": "front", "payload": { "aps": { "alert": "In front" } } })");
    RunningProgram app(arguments({ "--push", (m_root / "push.json").string() }), environment(), m_root / "app.txt");

    ASSERT_TRUE(testsupport::runUntil([&] { return !service.shown().empty(); }, 30)) << app.log();
    EXPECT_EQ(service.shown(), std::vector<std::string> { "siteshell|In front" });
    EXPECT_NE(app.log().find("jpushNotificationCenter received msg 123"), std::string::npos) << app.log();
    ASSERT_TRUE(app.waitForLog("desktop notification shown: 41")) << app.log();
    EXPECT_EQ(app.log().find("\nreceived msg 123 "), std::string::npos) << "no page while in front";

    service.activateDefault(FakeNotificationService::id);
    ASSERT_TRUE(app.waitForLog("cccc")) << app.log();
    EXPECT_NE(app.log().find("didReceiveNotificationResponse received msg 123 11111"), std::string::npos);
}

} // namespace
