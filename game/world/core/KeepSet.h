#pragma once

#include "game/objects/core/GameObject.h"

#include <cstdint>
#include <initializer_list>

// The objects the world found inside one of its keep windows on the running tick (or another set of
// its objects that it asks much of): a set that is only asked, never walked. Its members carry the
// set's mark (GameObject::keepMark), so that building it costs one mark per object found and asking
// costs one compare, whatever the set's size or its members' addresses. Every start of a set takes a mark
// never used before in the process, which forgets the previous members of every set of the same kind at once;
// so each world keeps one set of each kind at a time.
class KeepSet {
public:
    // Physics and Layer: the tick's keep windows. Listed: the members of one of the world's active
    // lists, where a step asks of many objects whether they are in it.
    enum Kind : int32_t { Physics = 0, Layer = 1, Listed = 2 };

    // An empty set of physics objects.
    KeepSet() = default;
    explicit KeepSet(Kind kind) : m_kind(kind) {}
    // A new set holding these (for tests and tools).
    KeepSet(Kind kind, std::initializer_list<q::GameObject*> members) : m_kind(kind) {
        clear();
        for (q::GameObject* object : members) {
            add(object);
        }
    }

    // Starts the set anew, empty.
    void clear() { m_mark = ++s_lastMark; }
    void add(q::GameObject* object) const { object->setKeepMark(m_kind, m_mark); }
    bool contains(const q::GameObject* object) const {
        return m_mark != 0 && object && object->keepMark(m_kind) == m_mark;
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind = Physics;
    // 0 until the first clear(): the mark every object starts with, so an unstarted set holds none.
    uint64_t m_mark = 0;
    static inline uint64_t s_lastMark = 0;
};
