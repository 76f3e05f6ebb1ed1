#pragma once

#include <string>

// What the share screen asks of the level editor's publish flow that opened it (the editor sits
// above the menus, so the flow implements this): whether the level was an update, the shared replay
// of the validation play, and the way back to editing.
class CommunityShareHost {
public:
    virtual ~CommunityShareHost() = default;
    virtual bool publishedAsUpdate() const { return false; }
    // Plays the level's replay under the screen, its capture on.
    virtual void startSharedReplay() {}
    virtual bool sharedReplayCapturing() const { return false; }
    virtual void stopSharedReplayCapture() {}
    // The replay's layer stops taking touches.
    virtual void endSharedReplayTouches() {}
    virtual void returnToEditing() {}
};

// What the publish flow reads of its share screen (its child 104): the author's name, the dim it
// asks for, and its return after a replay. A screen without it asks no dim, and a replay ending
// under it returns to editing.
class CommunityShareScreen {
public:
    virtual ~CommunityShareScreen() = default;
    virtual void setAuthorName(const std::string& name) = 0;
    virtual bool dimRequested() const = 0;
    virtual float dimFraction() const = 0;
    virtual void returnFromReplay() = 0;
};
