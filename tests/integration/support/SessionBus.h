#pragma once

// A session bus of the test's own (a dbus-daemon started for it and ended with it), so that
// programs under test and stand-in services meet there and nowhere else.
#include <string>

namespace testsupport {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool valid() const { return !m_address.empty(); }
    // The value for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

private:
    std::string m_address;
    int m_pid { 0 };
};

} // namespace testsupport
