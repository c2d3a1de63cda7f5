#pragma once

// Dispatches an address to the page bridge's targets: the scheme (first letter in upper case)
// names the target, the host the action, the query items are the parameters.
#include "base/Json.h"
#include "web/kit/ZBNWebViewControllerInterceptURLProtocol.h"

#include <string>

class InterceptURLHandler : public ZBNWebViewControllerInterceptURLProtocol {
public:
    void interceptURL(const std::string& url) override;
    // The query items: an item without a value is skipped; a name given twice or more holds an
    // array of its values, in order.
    static base::Json parametersWithURL(const std::string& url);
};
