#pragma once

#include "engine/core/base/Object.h"

#include <set>

namespace engine {

// Ordered set of objects, by address. Holds one reference to each member.
class Set : public Object {
public:
    using Members = std::set<Object*>;
    using const_iterator = Members::const_iterator;

    Set();
    Set(const Set& other);
    ~Set() override;
    Set& operator=(const Set&) = delete;

    void acceptVisitor(DataVisitor& visitor) override;

    // A new set with the same members, owned by the caller.
    Set* copy() const;

    void addObject(Object* object);
    void removeObject(Object* object);
    void removeAllObjects();
    bool containsObject(Object* object) const;
    uint32_t count() const { return static_cast<uint32_t>(m_members.size()); }
    Object* anyObject() const;

    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }

private:
    Members m_members;
};

} // namespace engine
