#include "wk/Error.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace wk {

namespace {

struct EngineCancellation {
    std::string_view domain;
    int code;
};

// The engine's domains and codes of a load that ended without failing.
constexpr EngineCancellation engineCancellations[] {
    { "WebKitNetworkError", 302 }, // the load was cancelled (stopped, or replaced by another load)
    { "WebKitPolicyError", 102 }, // the navigation was ignored by the policy, or interrupted by it
};

} // namespace

bool Error::isEngineCancellation(std::string_view domain, int code)
{
    return std::any_of(std::begin(engineCancellations), std::end(engineCancellations), [&](const EngineCancellation& row) {
        return row.domain == domain && row.code == code;
    });
}

Error Error::platformError(Error error)
{
    const bool platformCancel = error.domain == urlErrorDomain && error.code == cancelledCode;
    if (!error.cancelled && !platformCancel && !isEngineCancellation(error.domain, error.code))
        return error;
    error.domain = std::string(urlErrorDomain);
    error.code = cancelledCode;
    error.cancelled = true;
    return error;
}

} // namespace wk
