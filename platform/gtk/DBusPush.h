#pragma once

// Notifications on the session bus.
//
// The app's channel: the running application owns a name derived from its bundle identifier,
// so that the app runs once. A later start of the same bundle finds the name taken and hands
// what it was started with to the running app there (push envelopes as services::PushEnvelope
// JSON text, incoming URLs), asks it to raise its window, and ends.
//
// The desktop notifier: shows a notification through the freedesktop notification service
// (org.freedesktop.Notifications) when one answers on the session bus; its default action is
// the user opening the notification.
#include "gtk/GObjectHandles.h"
#include "services/UserNotifications.h"

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace gtkbackend {

std::string pushChannelBusName(const std::string& bundleIdentifier);

// What the running app does for a later start. What deliverPush returns (empty: accepted) goes
// back to the sender.
struct InstanceHandlers {
    std::function<std::string(const std::string& envelopeJson)> deliverPush;
    // An envelope longer than this many bytes is refused unread, with one line and the reason
    // sent back.
    std::size_t maximumPushSize { std::numeric_limits<std::size_t>::max() };
    std::function<void(const std::string& url)> openURL;
    std::function<void()> raise;
};

enum class InstanceClaim { Claimed,
    RunningElsewhere,
    NoBus };
// Takes the name for this process at once, so that of two starts at the same moment exactly one
// runs; from then on the handlers serve later starts on the main loop. RunningElsewhere: another
// process has it (this one serves nothing). NoBus: there is no session bus, and this start runs
// on its own.
InstanceClaim claimInstance(const std::string& busName, InstanceHandlers);

enum class PushForward { Delivered,
    NoRunningInstance,
    Refused };
// Hands the envelope to the instance that owns the name. `error` says why it was refused.
PushForward forwardPushToRunningInstance(const std::string& busName, const std::string& envelopeJson, std::string& error);
// Hands an incoming URL to it.
PushForward forwardURLToRunningInstance(const std::string& busName, const std::string& url, std::string& error);
// Asks it to bring its window to the front.
PushForward raiseRunningInstance(const std::string& busName, std::string& error);

class FreedesktopNotifier final : public services::DesktopNotifier {
public:
    explicit FreedesktopNotifier(std::string applicationName);

    void show(const std::string& title, const std::string& body, std::function<void()> activated) override;

private:
    static void actionInvoked(void* connection, const char* sender, const char* path, const char* interface, const char* signal, void* parameters, void* self);
    static void notificationClosed(void* connection, const char* sender, const char* path, const char* interface, const char* signal, void* parameters, void* self);
    bool ensureConnection();

    std::string m_applicationName;
    GRefPtr<GDBusConnection> m_connection;
    DBusSignalSubscription m_actionSubscription;
    DBusSignalSubscription m_closedSubscription;
    std::map<unsigned, std::function<void()>> m_shown;
};

} // namespace gtkbackend
