#pragma once

#include <functional>
#include <string>

// The product's pages that the social menu links to, and the one way they are opened: through the
// opener the program installs (the system's browser for https addresses); nothing while none is
// installed. Tests install a recorder.
struct SocialLinks {
    static constexpr const char* kWebSite = "https://quillow.example/";
    static constexpr const char* kPageA = "https://quillow.example/news";
    static constexpr const char* kPageB = "https://quillow.example/community";
    static constexpr const char* kStorePage = "https://quillow.example/store";

    static inline std::function<void(const std::string& url)> open;
};
