#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

// Something that changes a scene-graph node over time. Actions do not step
// themselves: a node hands them to the action manager, which starts them on the node
// and steps them once per frame until they are done. In actions, Object::update
// receives a progress value (0 at the start, 1 at the end) instead of a time.
//
// Targets are nodes. They are held as Object pointers so that the action layer
// stands below the node class; the pointers are not retained (the manager retains
// the node while it has actions).
class Action : public Object {
public:
    static constexpr int32_t kNoTag = -1;

    Action() = default;

    // Copies the tag; the copy is not started. Copies made into a given copy target
    // fill that object instead of allocating one (see TimedAction::makeCopy).
    Object* makeCopy(CopyTarget* target) override;

    virtual bool isDone() const;
    // Remembers the node as target and owner target.
    virtual void startWithTarget(Object* target);
    // Forgets the target; the owner target stays.
    virtual void stop();
    // One frame of dt seconds.
    virtual void step(float dt);

    // The node the action runs on; null before the start and after stop.
    Object* getTarget() const { return m_target; }
    // The node the action was last started on.
    Object* getOwnerTarget() const { return m_ownerTarget; }
    int32_t getTag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }

protected:
    Object* m_ownerTarget = nullptr;
    Object* m_target = nullptr;
    int32_t m_tag = kNoTag;
};

} // namespace engine
