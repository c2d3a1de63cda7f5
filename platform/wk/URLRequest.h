#pragma once

// A request a web view loads: its address, method, header fields and body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wk {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// Whether a load may answer from the local cache.
enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3 };

struct URLRequest {
    std::string url;
    std::string HTTPMethod { "GET" };
    HTTPHeaderFields allHTTPHeaderFields {};
    // The body, as bytes; absent for none.
    std::optional<std::vector<std::uint8_t>> HTTPBody {};
    // The address of the top-level document the load belongs to: the request's own address
    // for a top-level load, the page's for a frame inside it. Empty when nobody said.
    std::string mainDocumentURL {};
    URLRequestCachePolicy cachePolicy { URLRequestCachePolicy::UseProtocolCachePolicy };
    // Seconds a load may take.
    double timeoutInterval { 60 };

    static URLRequest withURL(std::string url) { return { std::move(url) }; }
    // The first field of that name (case-insensitive), or nothing.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
    // Replaces every field of that name (case-insensitive) with one holding the value.
    void setValue(std::string value, std::string_view name);
};

} // namespace wk
