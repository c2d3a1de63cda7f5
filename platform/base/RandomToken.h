#pragma once

// A secret known only to this process: 128 bits from the system's random source, as 32
// lower-case hexadecimal digits. Pages cannot guess one, so a message or a request that carries
// it came from the app itself.
#include <string>

namespace base {

std::string makeRandomToken();

} // namespace base
