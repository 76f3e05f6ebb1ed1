#pragma once

#include <cstdint>

// What a popup over a community page needs of the scene that holds the pages, without knowing it:
// the page that opens next. The community scene implements it; screens outside the community find
// no host on their running scene.
class CommunityPageHost {
public:
    virtual ~CommunityPageHost() = default;
    virtual int32_t pendingPage() const = 0;
    virtual void setPendingPage(int32_t page) = 0;
};
