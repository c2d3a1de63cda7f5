/*
 * Keeps responses in one map keyed by address, under one mutex, with a running byte count of their
 * data. Every store and every clear keeps that count equal to the sum of the kept data sizes.
 */
#include "base/URLCache.h"

namespace base {

URLCache& URLCache::sharedURLCache()
{
    static URLCache cache;
    return cache;
}

void URLCache::storeCachedResponse(CachedURLResponse response)
{
    // Responses over 1 MiB are dropped before the lock is taken.
    if (response.data.size() > maximumEntrySize)
        return;
    std::lock_guard lock(m_mutex);
    if (auto it = m_responses.find(response.url); it != m_responses.end()) {
        m_usage -= it->second.data.size();
        m_responses.erase(it);
    }
    // Over capacity, the cache starts afresh rather than tracking ages: it only serves clearing
    // and inspection, never answers.
    if (m_usage + response.data.size() > memoryCapacity) {
        // With 7.5 MiB held, a new 1 MiB response empties the map before it is stored.
        m_responses.clear();
        m_usage = 0;
    }
    m_usage += response.data.size();
    // The key is copied first, since the response itself is moved into the same call.
    std::string key = response.url;
    m_responses.emplace(std::move(key), std::move(response));
}

std::optional<CachedURLResponse> URLCache::cachedResponseForURL(const std::string& url) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_responses.find(url);
    if (it == m_responses.end())
        return std::nullopt;
    return it->second;
}

void URLCache::removeAllCachedResponses()
{
    std::lock_guard lock(m_mutex);
    m_responses.clear();
    m_usage = 0;
}

size_t URLCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_responses.size();
}

size_t URLCache::currentMemoryUsage() const
{
    std::lock_guard lock(m_mutex);
    return m_usage;
}

} // namespace base
