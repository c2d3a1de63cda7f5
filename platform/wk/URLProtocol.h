#pragma once

// The app's URL protocols: classes that answer requests themselves instead of the network. A
// class says which requests it takes and how a request reads in its canonical form; an
// instance loads one request and reports to its client. The schemes routed here are those of
// web views' requests that the engine hands over (routeScheme); the last registered class that
// takes a request gets it.
#include "wk/URLSchemeHandler.h"
#include "wk/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

class URLProtocol;

// What a protocol reports. Safe to call from any thread: the reports reach the web view on
// the main loop, in the order made; only the first end (finish or failure) counts.
class URLProtocolClient {
public:
    virtual ~URLProtocolClient() = default;
    virtual void didReceiveResponse(const URLResponse&, bool cacheStorageAllowed) = 0;
    virtual void didLoadData(std::vector<std::uint8_t>) = 0;
    virtual void didFinishLoading() = 0;
    virtual void didFailWithError(const Error&) = 0;
};

class URLProtocol {
public:
    URLProtocol(URLRequest request, std::shared_ptr<URLProtocolClient> client)
        : m_request(std::move(request))
        , m_client(std::move(client))
    {
    }
    virtual ~URLProtocol() = default;

    const URLRequest& request() const { return m_request; }
    const std::shared_ptr<URLProtocolClient>& client() const { return m_client; }
    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    struct Class {
        std::string name;
        std::function<bool(const URLRequest&)> canInitWithRequest;
        std::function<URLRequest(const URLRequest&)> canonicalRequestForRequest;
        std::function<std::shared_ptr<URLProtocol>(URLRequest, std::shared_ptr<URLProtocolClient>)> make;

        template <typename T>
        static Class of(std::string name)
        {
            return Class { std::move(name), &T::canInitWithRequest, &T::canonicalRequestForRequest,
                [](URLRequest request, std::shared_ptr<URLProtocolClient> client) -> std::shared_ptr<URLProtocol> {
                    return std::make_shared<T>(std::move(request), std::move(client));
                } };
        }
    };
    // A class of the same name is replaced (and moves to the end).
    static void registerClass(Class);
    static void unregisterClass(std::string_view name);
    static bool isRegistered(std::string_view name);
    // The class that takes the request: the last registered that can.
    static const Class* classForRequest(const URLRequest&);

    // Hands the scheme's requests made in web views to the registered classes. False when the
    // engine refuses the scheme ("http" and "https" are the engine's own). Routing a scheme
    // again changes nothing.
    static bool routeScheme(const std::string& scheme);
    // The engine cannot take a scheme back: its requests fail from now on, until routed again.
    static void unrouteScheme(const std::string& scheme);
    static bool isRouted(const std::string& scheme);

private:
    URLRequest m_request;
    std::shared_ptr<URLProtocolClient> m_client;
};

} // namespace wk
