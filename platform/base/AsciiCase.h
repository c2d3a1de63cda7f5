// Comparing names that ignore letter case in ASCII only (header names, schemes, addresses the app
// names itself): bytes outside ASCII must match exactly.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace base {

inline bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace base
