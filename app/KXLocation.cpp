/*
 * Runs the one-shot location request through a single shared instance that owns the manager and
 * acts as its delegate.
 */
#include "app/KXLocation.h"

#include "base/Log.h"

#include <cstdio>

std::shared_ptr<KXLocation> KXLocation::sharedInstance()
{
    static std::shared_ptr<KXLocation> instance = std::make_shared<KXLocation>();
    return instance;
}

void KXLocation::startLocation()
{
    m_locationManager = services::LocationManager::make();
    // The delegate is always the shared instance, even when this is called on another object.
    m_locationManager->setDelegate(sharedInstance());
    m_locationManager->setDesiredAccuracyBest();
    if (m_locationManager->respondsToRequestWhenInUseAuthorization()) {
        base::log("requestWhenInUseAuthorization");
        m_locationManager->requestWhenInUseAuthorization();
    }
    m_locationManager->startUpdatingLocation();
}

void KXLocation::didUpdateLocations(services::LocationManager& manager, const std::vector<services::Location>& locations)
{
    // An empty batch is ignored and updates keep running.
    if (locations.empty())
        return;
    auto& last = locations.back();
    char line[128];
    std::snprintf(line, sizeof line, "纬度:%f 经度:%f", last.latitude, last.longitude);
    base::log(line);
    // Stopping after the first logged fix is what makes the request one-shot; a failure only logs
    // and does not stop.
    manager.stopUpdatingLocation();
}

void KXLocation::didFailWithError(services::LocationManager&, const std::string&)
{
    base::log("location error");
}
