#pragma once

// Rations the hand-offs to other apps (phone, mail, other apps' schemes) that no user action
// started. A page that sends itself to such an address on a timer would otherwise open the
// handler again and again; on the phone the system's confirmation or the switch to the other
// app stops that, here nothing would. One unrequested hand-off goes through per interval on the
// main loop's clock; the others are logged and dropped. A click (or key) of the user's lets
// through the one hand-off it caused, within a second of it, and starts the interval too; the
// engine's word that a navigation is the user's counts only when such a click came first, so
// the timers and script clicks that a click started are rationed like any other.
#include <optional>
#include <string>

class KXHandOffLimiter {
public:
    static constexpr double unrequestedInterval = 3.0; // seconds

    // Whether the address may go to the system now; a refusal is logged. userStarted is the
    // engine's word that the user asked for the navigation.
    bool allows(const std::string& address, bool userStarted);

private:
    std::optional<double> m_lastUnrequested;
    unsigned m_dropped { 0 };
};
