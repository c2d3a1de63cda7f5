/*
 * Registers or unregisters schemes with the app's URL protocol routing: the given custom schemes,
 * plus "http" and "https" when supportHTTP is set. Unregister mirrors register step for step, so
 * the same arguments undo a registration.
 */
#include "web/kit/WKWebView+SupportProtocol.h"

#include "web/kit/NSURLProtocol+WebKitSupport.h"

void WKWebView_SupportProtocol::registerSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray)
{
    if (supportHTTP) {
        NSURLProtocol_WebKitSupport::wk_registerScheme("http");
        NSURLProtocol_WebKitSupport::wk_registerScheme("https");
    } else if (customSchemeArray.empty()) {
        return;
    }
    // The custom schemes are handled after, and in addition to, the two web schemes.
    for (auto& scheme : customSchemeArray)
        NSURLProtocol_WebKitSupport::wk_registerScheme(scheme);
}

void WKWebView_SupportProtocol::unregisterSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray)
{
    if (supportHTTP) {
        NSURLProtocol_WebKitSupport::wk_unregisterScheme("http");
        NSURLProtocol_WebKitSupport::wk_unregisterScheme("https");
    } else if (customSchemeArray.empty()) {
        return;
    }
    for (auto& scheme : customSchemeArray)
        NSURLProtocol_WebKitSupport::wk_unregisterScheme(scheme);
}
