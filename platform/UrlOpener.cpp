#include "platform/UrlOpener.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

UrlOpener::Recorder& recorder() {
    static UrlOpener::Recorder instance;
    return instance;
}

constexpr std::string_view kScheme = "https://";

bool schemeMatches(std::string_view url) {
    if (url.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i])
            return false;
    }
    return true;
}

// The printable ASCII without the space; the backslash is refused too, which some openers read as a
// path separator.
bool allowedByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '\\';
}

void logRefused(std::string_view url, const char* why) {
    // The address may be hostile: only its length and the reason go to the log.
    std::fprintf(stderr, "links: a link of %zu bytes was not opened (%s)\n", url.size(), why);
}

} // namespace

bool UrlOpener::isAcceptable(std::string_view url) {
    if (url.empty() || url.size() > kMaxLength || !schemeMatches(url))
        return false;
    for (char c : url)
        if (!allowedByte(c))
            return false;
    // The host: up to the first '/', '?' or '#'; it must be there, without a user part.
    const std::string_view rest = url.substr(kScheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    return !host.empty() && host.find('@') == std::string_view::npos && host.front() != ':';
}

bool UrlOpener::open(std::string_view url) {
    if (!isAcceptable(url)) {
        logRefused(url, url.size() > kMaxLength ? "too long" : "not an absolute https address");
        return false;
    }
    const std::string text(url);
    if (recorder()) {
        recorder()(text);
        return true;
    }
    if (SDL_OpenURL(text.c_str()) != 0) {
        std::fprintf(stderr, "links: the system could not open the link: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void UrlOpener::setRecorder(Recorder next) {
    recorder() = std::move(next);
}

} // namespace platform
