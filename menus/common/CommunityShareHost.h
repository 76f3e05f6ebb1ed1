#pragma once

#include <string>

// What the share screen asks of the screen that opened it from the level editor's publish flow: the
// shared replay of the validation play. The share screen that will call it is still a stand-in, so
// for now nothing calls these; the defaults do nothing.
class CommunityShareHost {
public:
    virtual ~CommunityShareHost() = default;
    virtual void startSharedReplay() {}
    virtual bool sharedReplayCapturing() const { return false; }
    virtual void stopSharedReplayCapture() {}
    virtual void endSharedReplayTouches() {}
};

// What the publish flow reads of its share screen (its child 104) when the screen offers it: the
// author's name, the dim it asks for, and its return after a replay. A screen without it asks no
// dim, and a replay ending under it returns to editing.
class CommunityShareScreen {
public:
    virtual ~CommunityShareScreen() = default;
    virtual void setAuthorName(const std::string& name) = 0;
    virtual bool dimRequested() const = 0;
    virtual float dimFraction() const = 0;
    virtual void returnFromReplay() = 0;
};
