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
//   "postToken"  this process's token: the protocol performs only requests the app wrote
#include "base/URLSession.h"
#include "wk/URLProtocol.h"

#include <memory>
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

    const std::shared_ptr<base::URLSessionDataTask>& dataTask() const { return m_dataTask; }
    void setDataTask(std::shared_ptr<base::URLSessionDataTask> task) { m_dataTask = std::move(task); }

    static constexpr size_t maximumBodySize = 8 << 20;

private:
    std::shared_ptr<base::URLSessionDataTask> m_dataTask;
};
