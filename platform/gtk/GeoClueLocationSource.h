#pragma once

// Location fixes from the GeoClue2 service on the system bus: a client of the service's manager,
// asked for the exact accuracy level, started, and read at each LocationUpdated signal. When the
// bus or the service does not answer, the source reports one error.
#include "gtk/GObjectHandles.h"
#include "services/Location.h"

#include <gio/gio.h>
#include <memory>
#include <string>

namespace gtkbackend {

class GeoClueLocationSource final : public services::LocationSource, public std::enable_shared_from_this<GeoClueLocationSource> {
public:
    explicit GeoClueLocationSource(std::string desktopId);
    ~GeoClueLocationSource() override;

    void start(Handler) override;
    void stop() override;

private:
    struct Call;
    void fail(const std::string& error);
    void clientReady(const std::string& path);
    void readLocation(const std::string& path);
    void call(const std::string& path, const char* interface, const char* method, GVariant* parameters, std::function<void(GVariant* reply, const std::string& error)>);

    std::string m_desktopId;
    Handler m_handler;
    bool m_running { false };
    GRefPtr<GDBusConnection> m_bus;
    std::string m_clientPath;
    // Replaced when a start after a stop subscribes again, so each update is read once.
    DBusSignalSubscription m_subscription;
};

} // namespace gtkbackend
