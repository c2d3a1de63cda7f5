#include "base/Log.h"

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

void log(std::string_view line)
{
    std::string text(line);
    LogSink sink;
    {
        std::lock_guard lock(logMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(text);
        return;
    }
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
