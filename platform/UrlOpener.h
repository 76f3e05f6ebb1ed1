#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The one way the game opens a web link (product pages, the web site, news promotions, the
// credits' links): in the system's browser through SDL, never through a shell. Only an absolute
// https address of at most kMaxLength bytes, with a host, printable ASCII and no spaces, passes;
// anything else is logged and dropped. Main thread only.
class UrlOpener {
public:
    static constexpr size_t kMaxLength = 2048;
    using Recorder = std::function<void(const std::string& url)>;

    static bool isAcceptable(std::string_view url);
    // Opens an acceptable link (or hands it to the recorder); false when it was refused or the
    // system could not open it.
    static bool open(std::string_view url);
    // While set, accepted links go to the recorder instead of the system (tests). Null restores it.
    static void setRecorder(Recorder recorder);
};

} // namespace platform
