#pragma once

// The location manager: when-in-use authorisation and location updates, answered through a
// delegate on the main queue. This machine has no location source; the stand-in answers with
// a fix set beforehand, or with an error.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct Location {
    double latitude { 0 };
    double longitude { 0 };
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(LocationManager&, const std::vector<Location>&) = 0;
    virtual void didFailWithError(LocationManager&, const std::string& error) = 0;
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> make();
    virtual ~LocationManager() = default;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    void setDesiredAccuracyBest();
    bool respondsToRequestWhenInUseAuthorization() const { return true; }
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }

    // The fix the stand-in reports; none makes it report an error.
    static void setStandInFix(std::optional<Location>);

private:
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    bool m_updating { false };
};

} // namespace services
