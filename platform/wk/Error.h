#pragma once

// Why a load or a script of a web view failed, in the platform's domain and code.
#include <string>
#include <string_view>

namespace wk {

struct Error {
    // The platform's domain of URL load errors, its code of a load that was stopped and of an
    // address no loader takes.
    static constexpr std::string_view urlErrorDomain = "NSURLErrorDomain";
    static constexpr int cancelledCode = -999;
    static constexpr int unsupportedURLCode = -1002;

    int code { 0 };
    std::string domain;
    std::string description;
    // The address whose load failed; empty when the engine did not say.
    std::string failingURL {};
    // The load was stopped (by the app, a newer load or the policy), not failed.
    bool cancelled { false };

    // Whether the engine's domain and code say the load was stopped rather than failed: the
    // engine's own cancellation, a load replaced by another one, a navigation the policy
    // ignored.
    static bool isEngineCancellation(std::string_view domain, int code);

    // The error as the pages hear it: a stopped load, however the engine words it, becomes the
    // platform's cancelled error (its description kept), so every page tells it apart by one
    // code; any other error is passed on as it is.
    static Error platformError(Error);
};

} // namespace wk
