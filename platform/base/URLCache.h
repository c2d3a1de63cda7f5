#pragma once

// The shared URL cache of the process: the last successful response of each address that the
// HTTP client fetched and that allowed storing. "Clear the web caches" empties it. Requests do
// not answer from it: every GET goes to the site, as the home-address lookup expects.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace base {

struct CachedURLResponse {
    std::string url;
    long statusCode { 0 };
    std::string contentType;
    std::vector<std::uint8_t> data;
};

class URLCache {
public:
    static URLCache& sharedURLCache();

    void storeCachedResponse(CachedURLResponse);
    std::optional<CachedURLResponse> cachedResponseForURL(const std::string& url) const;
    void removeAllCachedResponses();
    size_t count() const;
    size_t currentMemoryUsage() const;

    // Responses larger than this are not kept.
    static constexpr size_t maximumEntrySize = 1 << 20;
    static constexpr size_t memoryCapacity = 8 << 20;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, CachedURLResponse> m_responses;
    size_t m_usage { 0 };
};

} // namespace base
