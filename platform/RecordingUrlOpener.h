#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

namespace platform {

// For tests: while it lives, every link that UrlOpener accepts is kept in `opened` instead of being
// opened.
class RecordingUrlOpener {
public:
    RecordingUrlOpener() {
        UrlOpener::setRecorder([this](const std::string& url) { opened.push_back(url); });
    }
    ~RecordingUrlOpener() { UrlOpener::setRecorder(nullptr); }
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    std::vector<std::string> opened;
};

} // namespace platform
