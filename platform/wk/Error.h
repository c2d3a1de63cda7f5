#pragma once

// Why a load or a script of a web view failed, in the platform's domain and code.
#include <string>

namespace wk {

struct Error {
    int code { 0 };
    std::string domain;
    std::string description;
};

} // namespace wk
