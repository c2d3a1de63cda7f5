#pragma once

// The location manager: when-in-use authorisation and location updates, answered through a
// delegate on the main queue. Each manager reads its fixes from a location source the backend
// makes: on the desktop, the GeoClue2 service on the system bus; without a backend, a stand-in
// that answers with a fix set beforehand, or with an error.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct Location {
    double latitude { 0 };
    double longitude { 0 };
};

// Where fixes come from. `start` reports each fix, or one error, through the handler on the
// main queue until `stop`.
class LocationSource {
public:
    using Handler = std::function<void(std::optional<Location> fix, const std::string& error)>;
    virtual ~LocationSource() = default;
    virtual void start(Handler) = 0;
    virtual void stop() = 0;

    using Factory = std::function<std::shared_ptr<LocationSource>()>;
    static std::shared_ptr<LocationSource> make();
    // Installs the backend's sources; an empty factory puts the stand-in back.
    static void installFactory(Factory);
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
    virtual ~LocationManager();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    void setDesiredAccuracyBest();
    bool respondsToRequestWhenInUseAuthorization() const { return true; }
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }

    // The fix the stand-in source reports; none makes it report an error.
    static void setStandInFix(std::optional<Location>);

private:
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    std::shared_ptr<LocationSource> m_source;
    bool m_updating { false };
};

} // namespace services
