#include "services/Location.h"

#include "base/RunLoop.h"
#include "services/ServiceLog.h"

namespace services {

static std::optional<Location>& standInFix()
{
    static std::optional<Location> fix;
    return fix;
}

void LocationManager::setStandInFix(std::optional<Location> fix) { standInFix() = fix; }

std::shared_ptr<LocationManager> LocationManager::make() { return std::make_shared<LocationManager>(); }

void LocationManager::setDesiredAccuracyBest() { ServiceLog::record("LocationManager.setDesiredAccuracy best"); }

void LocationManager::requestWhenInUseAuthorization() { ServiceLog::record("LocationManager.requestWhenInUseAuthorization"); }

void LocationManager::startUpdatingLocation()
{
    ServiceLog::record("LocationManager.startUpdatingLocation");
    m_updating = true;
    base::MainQueue::async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self || !self->m_updating)
            return;
        auto delegate = self->m_delegate.lock();
        if (!delegate)
            return;
        if (auto fix = standInFix())
            delegate->didUpdateLocations(*self, { *fix });
        else
            delegate->didFailWithError(*self, "no location source");
    });
}

void LocationManager::stopUpdatingLocation()
{
    ServiceLog::record("LocationManager.stopUpdatingLocation");
    m_updating = false;
}

} // namespace services
