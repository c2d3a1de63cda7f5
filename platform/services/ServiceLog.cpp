/*
 * Keeps every recorded service call in one process-wide list, in order. Each line is also written
 * to the base log with a "[service] " prefix, and clear() empties the list.
 */
#include "services/ServiceLog.h"

#include "base/Log.h"

#include <mutex>

namespace services {

static std::vector<std::string>& storage()
{
    static std::vector<std::string> lines;
    return lines;
}

static std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

void ServiceLog::record(std::string line)
{
    base::log("[service] " + line);
    std::lock_guard lock(guard());
    storage().push_back(std::move(line));
}

const std::vector<std::string>& ServiceLog::lines()
{
    return storage();
}

void ServiceLog::clear()
{
    std::lock_guard lock(guard());
    storage().clear();
}

} // namespace services
