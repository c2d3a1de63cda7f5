#pragma once

// A desktop service played by a test on a private bus: it connects to the bus, serves its
// objects through the test's handlers and owns the service's well-known name.
#include <gio/gio.h>
#include <initializer_list>
#include <string>

namespace testsupport {

class StandInService {
public:
    // An object path and the index of its interface in the introspection data.
    struct Object {
        const char* path;
        int interface;
    };

    StandInService(const std::string& address, const char* name, const char* introspection, const GDBusInterfaceVTable& handlers,
        std::initializer_list<Object> objects, gpointer handlerData);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // True once the bus has granted the name: callers of the service reach it from then on.
    bool ready() const { return m_named; }
    GDBusConnection* connection() const { return m_connection; }

private:
    GDBusConnection* m_connection { nullptr };
    GDBusNodeInfo* m_node { nullptr };
    unsigned m_owner { 0 };
    bool m_named { false };
};

} // namespace testsupport
