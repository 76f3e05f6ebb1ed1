/*
 * Steps the actions of each unpaused target once per update and keeps the lists consistent while
 * steps, stops and destructors call back in. One entry per target sits in a std::list, so its
 * address and iterator survive changes to other entries, and a map finds it by target. Removals
 * work around what update is using: the stepping action gets an extra reference, the walked entry
 * is marked and deleted afterwards, and saved iterators move past an entry before it is erased.
 */
#include "engine/scene/actions/ActionManager.h"

#include "engine/scene/actions/Action.h"

namespace engine {

ActionManager::ActionManager() : m_nextEntry(m_entries.end()), m_sweepNext(m_entries.end()) {}

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::addAction(Action* action, Object* target, bool paused) {
    if (!action || !target)
        return;
    ActionTargetEntry* entry;
    auto found = m_targets.find(target);
    if (found == m_targets.end()) {
        auto it = m_entries.insert(m_entries.end(), ActionTargetEntry{});
        it->actions = objectArrayNew(4);
        it->target = target;
        it->paused = paused;
        m_targets.emplace(target, it);
        // Held until deleteTargetEntry, so a target cannot die while it has an entry.
        target->retain();
        entry = &*it;
    } else {
        entry = &*found->second;
    }
    objectArrayAppend(entry->actions, action); // doubles the capacity when full
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // A destructor run by a release may sweep again from inside this sweep; the inner
    // sweep empties everything, so the outer one ends with it.
    for (m_sweepNext = m_entries.begin(); m_sweepNext != m_entries.end();) {
        // Read and moved on first, because the removal may erase this entry.
        Object* target = m_sweepNext->target;
        ++m_sweepNext;
        removeAllActionsFromTarget(target);
    }
}

void ActionManager::removeAllActionsFromTarget(Object* target) {
    if (!target)
        return;
    auto found = m_targets.find(target);
    if (found == m_targets.end())
        return;
    ActionTargetEntry& entry = *found->second;
    // The list may hold the last reference to the stepping action. This extra one keeps it alive
    // until update releases it after the step; the flag stops a second one from being taken.
    if (entry.currentAction && !entry.currentActionSalvaged &&
        objectArrayContains(entry.actions, entry.currentAction)) {
        entry.currentAction->retain();
        entry.currentActionSalvaged = true;
    }
    // The action index is left alone: the walk goes on from the next index over
    // whatever is added meanwhile.
    objectArrayRemoveAll(entry.actions);
    if (&entry == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        deleteTargetEntry(found->second);
}

void ActionManager::removeAction(Action* action) {
    if (!action || m_entries.empty())
        return;
    auto found = m_targets.find(action->getOwnerTarget());
    if (found == m_targets.end())
        return;
    uint32_t index = objectArrayIndexOf(found->second->actions, action);
    if (index != kNotFound)
        removeActionAtIndex(index, found->second);
}

void ActionManager::removeActionByTag(int32_t tag, Object* target) {
    if (!target)
        return;
    auto found = m_targets.find(target);
    if (found == m_targets.end())
        return;
    objectArray* actions = found->second->actions;
    for (uint32_t i = 0; i < actions->count; ++i) {
        auto* action = static_cast<Action*>(actions->items[i]);
        if (action->getTag() == tag && action->getOwnerTarget() == target) {
            // The loop must end with this removal, which may free the array it reads.
            removeActionAtIndex(i, found->second);
            return;
        }
    }
}

const ActionTargetEntry* ActionManager::findEntry(Object* target) const {
    auto found = m_targets.find(target);
    return found == m_targets.end() ? nullptr : &*found->second;
}

// The action returned is still held by the list and is not retained for the caller.
Action* ActionManager::getActionByTag(int32_t tag, Object* target) const {
    const ActionTargetEntry* entry = findEntry(target);
    if (!entry)
        return nullptr;
    for (uint32_t i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

uint32_t ActionManager::countActionsOfTarget(Object* target) const {
    const ActionTargetEntry* entry = findEntry(target);
    return entry ? entry->actions->count : 0;
}

// Update reads the flag once before it walks a target's actions, so a pause from the target's own
// step takes effect at the next update; its remaining actions still run.
void ActionManager::pauseTarget(Object* target) {
    if (auto found = m_targets.find(target); found != m_targets.end())
        found->second->paused = true;
}

void ActionManager::resumeTarget(Object* target) {
    if (auto found = m_targets.find(target); found != m_targets.end())
        found->second->paused = false;
}

// Example: with A, B and C listed and B stepping at index 1, removing A lowers actionIndex to 0;
// the loop's increment then gives 1, where C now stands.
void ActionManager::removeActionAtIndex(uint32_t index, Entries::iterator it) {
    ActionTargetEntry& entry = *it;
    Object* action = entry.actions->items[index];
    if (action == entry.currentAction && !entry.currentActionSalvaged) {
        // Still stepping: the walk releases it once its step has returned.
        action->retain();
        entry.currentActionSalvaged = true;
    }
    objectArrayRemoveAt(entry.actions, index, true);
    // Keep the walk's position on the action after the removed one.
    if (entry.actionIndex >= static_cast<int32_t>(index))
        --entry.actionIndex;
    if (entry.actions->count == 0) {
        if (&entry == m_currentTarget)
            m_currentTargetSalvaged = true;
        else
            deleteTargetEntry(it);
    }
}

void ActionManager::deleteTargetEntry(Entries::iterator it) {
    if (it == m_nextEntry)
        ++m_nextEntry;
    if (it == m_sweepNext)
        ++m_sweepNext;
    objectArray* actions = it->actions;
    Object* target = it->target;
    // Both containers forget the entry before the actions are freed, since a destructor run by
    // that may look the target up again.
    m_targets.erase(target);
    m_entries.erase(it);
    objectArrayFree(actions);
    // Last, when the entry is gone: the target's destructor may call back in here.
    target->release();
}

void ActionManager::update(float dt) {
    for (m_nextEntry = m_entries.begin(); m_nextEntry != m_entries.end();) {
        auto it = m_nextEntry;
        ActionTargetEntry& entry = *it;
        m_currentTarget = &entry;
        m_currentTargetSalvaged = false;
        if (!entry.paused) {
            // The length is read again after every step: actions added meanwhile are
            // stepped in this pass.
            for (entry.actionIndex = 0; entry.actionIndex < static_cast<int32_t>(entry.actions->count);
                 ++entry.actionIndex) {
                auto* action = static_cast<Action*>(entry.actions->items[entry.actionIndex]);
                entry.currentAction = action;
                entry.currentActionSalvaged = false;
                action->step(dt);
                if (entry.currentActionSalvaged) {
                    // It removed itself during the step: drop the reference kept for it.
                    action->release();
                } else if (action->isDone()) {
                    // currentAction is still set here, so a removal from within stop is noticed
                    // through the flag.
                    action->stop();
                    if (entry.currentActionSalvaged) {
                        // Its stop removed it.
                        action->release();
                    } else {
                        // Cleared first, so that removeActionAtIndex takes no extra reference that
                        // nothing would release.
                        entry.currentAction = nullptr;
                        removeAction(action);
                    }
                }
                entry.currentAction = nullptr;
            }
        }
        // Found only after the steps, so a target added by the last entry's actions still gets its
        // turn.
        m_nextEntry = std::next(it);
        // A marked entry that got new actions meanwhile stays.
        if (m_currentTargetSalvaged && entry.actions->count == 0) {
            // Cleared before the deletion, whose release of the target may call back in here.
            m_currentTarget = nullptr;
            deleteTargetEntry(it);
        }
    }
    m_currentTarget = nullptr;
}

} // namespace engine
