#pragma once

// How a push wrapper reports a notification. Status 1: it arrived while the application was in
// front; status 0: the user opened it. Remote notifications came from a push service; every
// other one is local.
#include "base/Json.h"

#include <functional>
#include <memory>

// The status reported with a notification.
enum PushAppStatus : long { PushOpenedByUser = 0,
    PushArrivedInFront = 1 };

class KXPushMethodProtocol {
public:
    virtual ~KXPushMethodProtocol() = default;
    virtual void getRemoteNotificationAppStatues(long status, const base::Json& userInfo) = 0;
    virtual void getLocalNotificationAppStatues(long status, const base::Json& userInfo) = 0;
};

// The type encoding of a slot that holds a KXPushMethodProtocol object (ui::Runtime).
inline constexpr const char* KXPushMethodProtocolEncoding = "@\"<KXPushMethodProtocol>\"";

// How both push wrappers report a notification that arrived in front or was opened: a remote one
// is first handed to the wrapper's service client (`handOver`), then the delegate (kept for the
// report: it may be replaced by what it is told) hears of it with the status.
void reportNotification(std::shared_ptr<KXPushMethodProtocol> delegate, bool remote, PushAppStatus, const base::Json& userInfo, const std::function<void()>& handOver);
