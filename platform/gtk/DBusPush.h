#pragma once

// Notifications on the session bus.
//
// The push channel: the running application owns a name derived from its bundle identifier and
// takes push envelopes (services::PushEnvelope as JSON text) through one method; a second start
// with a push file hands its envelope over there instead of opening a second window.
//
// The desktop notifier: shows a notification through the freedesktop notification service
// (org.freedesktop.Notifications) when one answers on the session bus; its default action is
// the user opening the notification.
#include "gtk/GObjectHandles.h"
#include "services/UserNotifications.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

namespace gtkbackend {

std::string pushChannelBusName(const std::string& bundleIdentifier);

enum class PushForward { Delivered,
    NoRunningInstance,
    Refused };
// Hands the envelope to the instance that owns the name. `error` says why it was refused.
PushForward forwardPushToRunningInstance(const std::string& busName, const std::string& envelopeJson, std::string& error);

// Owns the name on the session bus (when there is one) and passes each envelope that arrives to
// `deliver` on the main loop; what `deliver` returns (empty: accepted) goes back to the sender.
void exportPushChannel(const std::string& busName, std::function<std::string(const std::string& envelopeJson)> deliver);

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
