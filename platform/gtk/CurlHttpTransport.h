#pragma once

// The desktop's HTTP transport and URL session over libcurl. Transfers run on background
// workers, speak only http and https (also on redirects), verify TLS peers, send and keep
// cookies through the shared HTTP cookie storage, and end early when the process cancels every
// transfer (HttpClient::cancelAllTransfers). libcurl itself is loaded by the first transfer.
#include "base/HttpTransport.h"
#include "base/URLSession.h"

#include <memory>

namespace gtkbackend {

class CurlHttpTransport final : public base::HttpTransport {
public:
    void send(base::HttpTransfer, Completion) override;
    base::HttpTransferOutcome sendSynchronously(const base::HttpTransfer&) override;
    std::string productToken() const override;
};

// The URL session of the kit's custom protocol: data tasks of any method with headers and a body.
std::shared_ptr<base::URLSession> makeCurlURLSession();

// Installs both as the process's transport and shared session.
void installCurlTransports();

} // namespace gtkbackend
