/*
 * Holds object pointers in a sorted tree and ties one reference to each membership. Adding and
 * removing touch the reference count only when the membership really changes, so a duplicate add
 * or the removal of a stranger has no effect.
 */
#include "engine/core/containers/Set.h"

#include "engine/core/base/DataVisitor.h"

namespace engine {

Set::Set() = default;

Set::Set(const Set& other) : Object(), m_members(other.m_members) {
    for (Object* member : m_members)
        member->retain();
}

Set::~Set() {
    removeAllObjects();
}

Set* Set::copy() const {
    return new Set(*this);
}

void Set::addObject(Object* object) {
    if (m_members.insert(object).second)
        object->retain();
}

void Set::removeObject(Object* object) {
    if (m_members.erase(object) > 0)
        object->release();
}

void Set::removeAllObjects() {
    // The set is already empty when the releases start, so a destructor that reaches back cannot
    // disturb the loop.
    Members members;
    members.swap(m_members);
    for (Object* member : members)
        member->release();
}

bool Set::containsObject(Object* object) const {
    return m_members.count(object) > 0;
}

Object* Set::anyObject() const {
    return m_members.empty() ? nullptr : *m_members.begin();
}

void Set::acceptVisitor(DataVisitor& visitor) {
    visitor.visitSet(this);
}

// The typed visit falls back to the plain one unless a visitor overrides it.
void DataVisitor::visitSet(const Set* value) {
    visitObject(value);
}

} // namespace engine
