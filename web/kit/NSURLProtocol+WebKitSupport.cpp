/*
 * Passes one scheme at a time to the web engine's URL protocol routing, to route or unroute it.
 */
#include "web/kit/NSURLProtocol+WebKitSupport.h"

#include "wk/URLProtocol.h"

void NSURLProtocol_WebKitSupport::wk_registerScheme(const std::string& scheme)
{
    wk::URLProtocol::routeScheme(scheme);
}

void NSURLProtocol_WebKitSupport::wk_unregisterScheme(const std::string& scheme)
{
    wk::URLProtocol::unrouteScheme(scheme);
}
