// The post-scheme request reader on any request: the address and the header fields come from
// the input. Whatever it is given, a request is either refused with a reason or rebuilt as an
// http or https POST; and every POST the app writes as a post-scheme request reads back as
// itself (the address as the engine reads it, body and cookie), whatever bytes its body holds.
#include "FuzzSupport.h"
#include "base/URL.h"
#include "web/kit/ZBNWKCustomProtocol.h"

#include <cstdlib>
#include <string_view>

namespace {

// The input is split into fields at NUL bytes: address, oldScheme, bodyParam, Cookie,
// postToken, body. The first byte chooses which header fields are set.
std::vector<std::string> fields(std::string_view input, size_t count)
{
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        auto end = input.find('\0');
        if (end == std::string_view::npos)
            break;
        parts.emplace_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    parts.emplace_back(input);
    parts.resize(count);
    return parts;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    if (size == 0)
        return 0;
    unsigned flags = data[0];
    auto parts = fields(fuzzsupport::text(data + 1, size - 1), 6);

    // A post-scheme request as a page or another app could hand it to the protocol; with the
    // app's own token when the flags say so, to get past the first check.
    wk::URLRequest request = wk::URLRequest::withURL(parts[0]);
    const char* names[] = { "oldScheme", "bodyParam", "Cookie", "postToken" };
    for (int i = 0; i < 4; ++i) {
        if (flags & (1u << i))
            request.setValue(parts[1 + i], names[i]);
    }
    if (flags & 16) {
        if (auto own = ZBNWKCustomProtocol::postSchemeRequestForRequest(wk::URLRequest::withURL("http://x/")))
            request.setValue(own->valueForHTTPHeaderField("postToken").value_or(""), "postToken");
    }
    std::string reason;
    auto rebuilt = ZBNWKCustomProtocol::rebuiltRequest(request, &reason);
    if (rebuilt) {
        check(rebuilt->HTTPMethod == "POST");
        check(rebuilt->url.starts_with("http"));
    } else {
        check(!reason.empty());
    }
    (void)ZBNWKCustomProtocol::canInitWithRequest(request);
    (void)ZBNWKCustomProtocol::canonicalRequestForRequest(request);

    // The app's own writing of a POST reads back unchanged.
    wk::URLRequest post = wk::URLRequest::withURL((flags & 32 ? "https://" : "http://") + parts[0]);
    post.HTTPMethod = "POST";
    if (flags & 64)
        post.HTTPBody = std::vector<std::uint8_t>(parts[5].begin(), parts[5].end());
    if (flags & 128)
        post.setValue(parts[3], "Cookie");
    if (auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post)) {
        auto read = ZBNWKCustomProtocol::rebuiltRequest(*written);
        check(read.has_value());
        // The blanks and controls the engine drops from an address are dropped before it is written.
        check(read->url == base::URL::withoutDroppedCharacters(post.url));
        check(read->HTTPBody == post.HTTPBody);
        check(read->valueForHTTPHeaderField("Cookie") == post.valueForHTTPHeaderField("Cookie"));
    }
    return 0;
}
