#pragma once

#include <cstdint>
#include <vector>

namespace q {
class GameObject;
}

class World;

// The level's checkpoints in x order, the one play stands at (0 the first), the end point beyond
// the last and the level's two border markers. The world files and unfiles them; the screens read
// them and move the index.
class Checkpoints {
public:
    const std::vector<q::GameObject*>& list() const { return m_list; }
    int32_t index() const { return m_index; }
    // The checkpoint the next reset starts from.
    void setIndex(int32_t index) { m_index = index; }
    q::GameObject* endPoint() const { return m_endPoint; }
    // The end point the level files name (null for none).
    void setEndPoint(q::GameObject* endPoint) { m_endPoint = endPoint; }
    // The level's left and right border markers (null until the level has them).
    q::GameObject* borderLeft() const { return m_borderLeft; }
    q::GameObject* borderRight() const { return m_borderRight; }
    // Names a marker the right border (the world names the markers as it files them).
    void setBorderRight(q::GameObject* marker) { m_borderRight = marker; }

private:
    friend class World;
    std::vector<q::GameObject*> m_list;
    int32_t m_index = 0;
    q::GameObject* m_endPoint = nullptr;
    q::GameObject* m_borderLeft = nullptr;
    q::GameObject* m_borderRight = nullptr;
};
