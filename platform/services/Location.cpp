/*
 * Each manager makes its source lazily through LocationSource::make, which uses the installed
 * factory or else a StandInLocationSource. Fixes reach the delegate through a handler that holds
 * the manager weakly and drops reports once updating has stopped. Every StandInLocationSource
 * answers from one shared fix.
 */
#include "services/Location.h"

#include "base/RunLoop.h"
#include "services/ServiceLog.h"

namespace services {

namespace {

    std::optional<Location>& standInFix()
    {
        // This is read when the queued answer runs, so a fix set after start but before then is
        // the one reported.
        static std::optional<Location> fix;
        return fix;
    }

    // Answers once, on the main queue, with the fix set beforehand or with an error.
    class StandInLocationSource final : public LocationSource, public std::enable_shared_from_this<StandInLocationSource> {
    public:
        void start(Handler handler) override
        {
            m_running = true;
            // The weak capture skips the answer for a source destroyed before the queue runs, and
            // m_running does the same after a stop.
            base::MainQueue::async([weakSelf = weak_from_this(), handler = std::move(handler)] {
                auto self = weakSelf.lock();
                if (!self || !self->m_running)
                    return;
                if (auto fix = standInFix())
                    handler(*fix, {});
                else
                    handler(std::nullopt, "no location source");
            });
        }
        void stop() override { m_running = false; }

    private:
        bool m_running { false };
    };

    LocationSource::Factory& factory()
    {
        static LocationSource::Factory installed;
        return installed;
    }

} // namespace

std::shared_ptr<LocationSource> LocationSource::make()
{
    if (auto& installed = factory())
        return installed();
    return std::make_shared<StandInLocationSource>();
}

void LocationSource::installFactory(Factory value) { factory() = std::move(value); }

void LocationManager::setStandInFix(std::optional<Location> fix) { standInFix() = fix; }

std::shared_ptr<LocationManager> LocationManager::make() { return std::make_shared<LocationManager>(); }

LocationManager::~LocationManager()
{
    // Stops the source, and any report still queued finds the manager's weak pointer expired.
    if (m_source)
        m_source->stop();
}

void LocationManager::setDesiredAccuracyBest() { ServiceLog::record("LocationManager.setDesiredAccuracy best"); }

void LocationManager::requestWhenInUseAuthorization() { ServiceLog::record("LocationManager.requestWhenInUseAuthorization"); }

void LocationManager::startUpdatingLocation()
{
    ServiceLog::record("LocationManager.startUpdatingLocation");
    // A second start is only logged, so the source is not started again while updating.
    if (m_updating)
        return;
    m_updating = true;
    // The source is made on the first start and kept across later stops and starts.
    if (!m_source)
        m_source = LocationSource::make();
    m_source->start([weakSelf = weak_from_this()](std::optional<Location> fix, const std::string& error) {
        auto self = weakSelf.lock();
        if (!self || !self->m_updating)
            return;
        auto delegate = self->m_delegate.lock();
        if (!delegate)
            return;
        // A fix becomes a one-element list, and an absent fix passes the error string instead.
        if (fix)
            delegate->didUpdateLocations(*self, { *fix });
        else
            delegate->didFailWithError(*self, error);
    });
}

void LocationManager::stopUpdatingLocation()
{
    ServiceLog::record("LocationManager.stopUpdatingLocation");
    // Clearing this first means reports already queued are dropped by the handler's check, even if
    // the source still answers.
    m_updating = false;
    if (m_source)
        m_source->stop();
}

} // namespace services
