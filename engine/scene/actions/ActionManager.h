#pragma once

#include "engine/core/base/Object.h"
#include "engine/scene/actions/ActionTargetEntry.h"

#include <cstdint>
#include <list>
#include <unordered_map>

namespace engine {

class Action;

// Holds the running actions of every node and steps them once per frame. Targets
// are stepped in the order their entries were created; a target that runs out of
// actions loses its entry and goes to the end of the order when it gets a new one.
//
// An action's step may remove itself, remove or add other actions of any target, or
// remove every action of its own target: what is still in use is kept alive until
// the step is over.
class ActionManager : public Object {
public:
    ActionManager();
    ~ActionManager() override;

    // Appends the action to the target's list (an action must not be added twice) and
    // starts it on the target. The paused flag only applies when the target has no
    // entry yet: an existing entry keeps its own.
    void addAction(Action* action, Object* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Object* target);
    // Removes the action from the list of the target it was last started on. Removal
    // does not stop the action.
    void removeAction(Action* action);
    // Removes the first action with the tag whose owner target is the target.
    void removeActionByTag(int32_t tag, Object* target);
    Action* getActionByTag(int32_t tag, Object* target) const;
    uint32_t countActionsOfTarget(Object* target) const;
    void pauseTarget(Object* target);
    void resumeTarget(Object* target);

    // Steps every action of every target that is not paused once; an action that is
    // done afterwards is stopped and removed in the same frame.
    void update(float dt) override;

private:
    using Entries = std::list<ActionTargetEntry>;

    void removeActionAtIndex(uint32_t index, Entries::iterator entry);
    void deleteTargetEntry(Entries::iterator entry);
    const ActionTargetEntry* findEntry(Object* target) const;

    Entries m_entries; // in order of creation
    std::unordered_map<Object*, Entries::iterator> m_targets;
    ActionTargetEntry* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    // Where the frame's walk and a removal sweep go on; moved on when that entry is deleted.
    Entries::iterator m_nextEntry;
    Entries::iterator m_sweepNext;
};

} // namespace engine
