#pragma once

// Why a load or a script of a web view failed, in the platform's domain and code.
#include <string>

namespace wk {

struct Error {
    int code { 0 };
    std::string domain;
    std::string description;
    // The address whose load failed; empty when the engine did not say.
    std::string failingURL {};
    // The load was stopped (by the app, a newer load or the policy), not failed.
    bool cancelled { false };
};

} // namespace wk
