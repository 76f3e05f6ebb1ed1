#pragma once

#include <functional>

namespace engine {

// The engine log: formats by the printf rules, cuts the text at 16384 characters and writes it to
// standard output followed by a newline.
void engineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests take the log lines in place of standard output; an empty sink prints them again.
using EngineLogSink = std::function<void(const char* line)>;
void setEngineLogSink(EngineLogSink sink);

} // namespace engine
