#pragma once

// How a push wrapper reports a notification. Status 1: it arrived while the application was in
// front; status 0: the user opened it. Remote notifications came from a push service; every
// other one is local.
#include "base/Json.h"

class KXPushMethodProtocol {
public:
    virtual ~KXPushMethodProtocol() = default;
    virtual void getRemoteNotificationAppStatues(long status, const base::Json& userInfo) = 0;
    virtual void getLocalNotificationAppStatues(long status, const base::Json& userInfo) = 0;
};

// The type encoding of a slot that holds a KXPushMethodProtocol object (ui::Runtime).
inline constexpr const char* KXPushMethodProtocolEncoding = "@\"<KXPushMethodProtocol>\"";
