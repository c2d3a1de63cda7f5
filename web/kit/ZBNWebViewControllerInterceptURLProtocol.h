#pragma once

// What a kit page's intercept delegate does with an address: route it (InterceptURLHandler).
#include <string>

class ZBNWebViewControllerInterceptURLProtocol {
public:
    virtual ~ZBNWebViewControllerInterceptURLProtocol() = default;
    virtual void interceptURL(const std::string& url) = 0;
};
