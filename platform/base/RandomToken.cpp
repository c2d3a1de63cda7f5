/*
 * Builds the token from four draws of std::random_device, each written as eight zero-padded
 * lower-case hexadecimal digits, and joins them.
 */
#include "base/RandomToken.h"

#include <cstdio>
#include <random>

namespace base {

std::string makeRandomToken()
{
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

} // namespace base
