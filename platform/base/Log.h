#pragma once

// Plain-text diagnostics, one line each, without levels or files: standard error by default.
// Tests may install a sink to read what was logged.
#include <functional>
#include <string>
#include <string_view>

namespace base {

void log(std::string_view line);

using LogSink = std::function<void(const std::string&)>;
// Replaces the destination; an empty sink restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink);

} // namespace base
