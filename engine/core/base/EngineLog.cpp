/*
 * Formats a log line and passes it to one destination: the installed sink, or standard output when
 * there is none.
 */
#include "engine/core/base/EngineLog.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {
EngineLogSink& sink() {
    static EngineLogSink installed;
    return installed;
}
} // namespace

void setEngineLogSink(EngineLogSink sink) {
    engine::sink() = std::move(sink);
}

void engineLog(const char* format, ...) {
    // The one byte beyond 16384 holds the terminator that vsnprintf writes.
    char text[16385];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (sink()) {
        sink()(text);
        return;
    }
    std::printf("%s\n", text);
}

} // namespace engine
