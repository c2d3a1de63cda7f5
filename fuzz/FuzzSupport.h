#pragma once

// Shared set-up of the fuzzers: the readers log as they go, which only slows the fuzzer down.
#include "base/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

inline void silenceLog()
{
    static const bool silenced = [] {
        base::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)silenced;
}

inline std::string text(const std::uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

} // namespace fuzzsupport
