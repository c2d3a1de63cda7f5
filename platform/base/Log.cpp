/*
 * Bounds and escapes log lines, then routes them: log() passes the escaped text to the installed
 * sink or, when none is set, to standard error. One mutex guards both the sink and the write to
 * standard error.
 */
#include "base/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace base {

static std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

static LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}

std::string escapedLogLine(std::string_view line)
{
    std::string text;
    // Example: a 5000-byte line keeps its first 4096 bytes, then "... (5000 bytes)".
    size_t shown = std::min(line.size(), maximumLogLine);
    // Never split a UTF-8 sequence at the cut.
    while (shown > 0 && shown < line.size() && (static_cast<unsigned char>(line[shown]) & 0xC0) == 0x80)
        --shown;
    text.reserve(shown + 16);
    static constexpr char hex[] = "0123456789abcdef";
    for (unsigned char c : line.substr(0, shown)) {
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            // Other control bytes and DEL become \x and two lowercase hex digits. Bytes from 0x80
            // up pass through unchanged, so UTF-8 stays readable.
            if (c < 0x20 || c == 0x7F) {
                text += "\\x";
                text += hex[c >> 4];
                text += hex[c & 15];
            } else
                text += static_cast<char>(c);
        }
    }
    if (shown < line.size())
        text += "... (" + std::to_string(line.size()) + " bytes)";
    return text;
}

void log(std::string_view line)
{
    std::string text = escapedLogLine(line);
    LogSink sink;
    {
        std::lock_guard lock(logMutex());
        // The sink is copied under the lock and called after the lock is released, so a sink may
        // itself log or call setLogSink() without deadlocking.
        sink = currentSink();
    }
    if (sink) {
        sink(text);
        return;
    }
    // Held during the write so that lines from several threads never interleave.
    std::lock_guard lock(logMutex());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(logMutex());
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace base
