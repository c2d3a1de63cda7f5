#pragma once

// The kit's own URL protocol. It performs the POST loads the app makes in kit web views,
// which travel as requests of the "post" scheme (the engine cannot send a POST body with a
// load), and it answers the blank reuse page "kwebkit://reuse-webView".
//
// A post-scheme request is the POST request's address with its scheme replaced by "post" and
// these header fields:
//   "oldScheme"  the POST request's scheme, "http" or "https"
//   "bodyParam"  the body's bytes, base64-encoded (absent for no body), so any body survives
//   "Cookie"     the POST request's cookie header, when it had one
// The engine's stored cookies for the target go with the POST as well, and the cookies that its
// answers set (through redirects too) are stored in the engine before the page shows.
//   "postToken"  this process's token: the protocol performs only requests the app wrote
#include "base/URLSession.h"
#include "wk/URLProtocol.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ZBNWKCustomProtocol final : public wk::URLProtocol {
public:
    using wk::URLProtocol::URLProtocol;

    static bool canInitWithRequest(const wk::URLRequest&);
    static wk::URLRequest canonicalRequestForRequest(const wk::URLRequest&);
    void startLoading() override;
    void stopLoading() override;

    static std::string _getWebViewReuseLoadString();
    static constexpr const char* reuseAddress = "kwebkit://reuse-webView";

    // The post-scheme request that stands for a POST request; nothing (and a log line) when the
    // request is no http or https POST or its body is too large to be carried.
    static std::optional<wk::URLRequest> postSchemeRequestForRequest(const wk::URLRequest& post);
    // The POST request a post-scheme request stands for; nothing, with the reason, when it
    // cannot be rebuilt (no http or https scheme, a body that cannot be read, not the app's).
    static std::optional<wk::URLRequest> rebuiltRequest(const wk::URLRequest& postScheme, std::string* reason = nullptr);

    // The HTML document of a POST's answer with its relative addresses resolved against the
    // address it was answered from (a base element first in its head), so that its style
    // sheets, images and links load from the site and not as post-scheme requests. A document
    // that names its own base is left as it is.
    static std::vector<std::uint8_t> documentResolvedAgainst(const std::vector<std::uint8_t>& html, const std::string& address);

    std::shared_ptr<base::URLSessionDataTask> dataTask() const;
    void setDataTask(std::shared_ptr<base::URLSessionDataTask>);

    static constexpr size_t maximumBodySize = 8 << 20;

private:
    // A POST's load: its task once the engine's cookies for it are read; stopped stays stopped.
    struct PostLoad {
        std::mutex lock;
        bool stopped { false };
        std::shared_ptr<base::URLSessionDataTask> task;
    };
    static void sendPost(const std::shared_ptr<PostLoad>&, const wk::URLRequest& rebuilt, std::vector<base::HTTPCookie> cookies, std::shared_ptr<wk::URLProtocolClient>, std::string url);

    std::shared_ptr<PostLoad> m_load { std::make_shared<PostLoad>() };
};
