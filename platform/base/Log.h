#pragma once

// Plain-text diagnostics, one line each, without levels or files: standard error by default.
// Tests may install a sink to read what was logged.
#include <functional>
#include <string>
#include <string_view>

namespace base {

// Logs one line. Lines often carry outside input (addresses, configuration values): control
// characters are written as escapes (a line break as \n), so no input can forge another line,
// and a line longer than maximumLogLine bytes is cut, with its whole size said.
void log(std::string_view line);

constexpr size_t maximumLogLine = 4096;
// The text as log() writes it.
std::string escapedLogLine(std::string_view line);

using LogSink = std::function<void(const std::string&)>;
// Replaces the destination; an empty sink restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink);

} // namespace base
