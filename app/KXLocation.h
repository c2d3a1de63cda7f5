#pragma once

// The shared owner of the one-shot location request made at launch when configured: asks for
// when-in-use permission, takes one fix at the best accuracy and writes it to the log.
#include "services/Location.h"

#include <memory>

class KXLocation : public services::LocationManagerDelegate, public std::enable_shared_from_this<KXLocation> {
public:
    static std::shared_ptr<KXLocation> sharedInstance();

    void startLocation();

    void didUpdateLocations(services::LocationManager&, const std::vector<services::Location>&) override;
    void didFailWithError(services::LocationManager&, const std::string& error) override;

    std::shared_ptr<services::LocationManager> locationManager() const { return m_locationManager; }
    void setLocationManager(std::shared_ptr<services::LocationManager> manager) { m_locationManager = std::move(manager); }

private:
    std::shared_ptr<services::LocationManager> m_locationManager;
};
