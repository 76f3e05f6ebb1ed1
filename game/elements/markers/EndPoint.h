#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/GameObject.h"

namespace engine {
class Node;
}

namespace q {

// The exit pipe of a level; every level has exactly one. Its placement travels in the common
// record, so its own record is empty.
class EndPoint : public GameObject {
public:
    int32_t typeId() const override { return ObjectType::EndPoint; }
    std::string name() const override { return "End point"; }
    bool canClone() const override { return false; }
    bool canDelete() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 2: nothing (the common record's transform); version 1: float x, y and angle.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;
};

// One of the two ends of the playable level (side 0 left, 1 right), always at y 5. It draws a
// black area over everything beyond it, and the editor keeps it outside the checkpoints' range.
class LevelBorderMarker : public MarkerObject {
public:
    // The world's second marker is the right one.
    LevelBorderMarker();
    // A new marker at (x, 5) with its icon and black area.
    LevelBorderMarker(float x, int32_t side);
    ~LevelBorderMarker() override;

    int32_t typeId() const override { return ObjectType::LevelBorderMarker; }
    std::string name() const override { return "Level border marker"; }
    bool canRotate() const override { return false; }
    bool canClone() const override { return false; }
    bool canDelete() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // The left marker refuses any x from the first checkpoint's x - 0.01 on, the right one any x
    // up to the last checkpoint's x + 0.01; a refused move changes nothing. y stays 5.
    void setPosition(const Position& position) override;

    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 2: the common record's x at y 5; version 1: float x and y (the y is dropped).
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    engine::Node* blackArea() const { return m_blackArea; }

    int32_t side = 0;

protected:
    std::string markerShape() const override { return "editor-blackpoint"; }

private:
    void createBlackArea();

    engine::Node* m_blackArea = nullptr;
};

// Installs the creators of the checkpoint, end point, level border marker and edge in the object
// factory, and the maker of new edge pieces in the level container.
void registerMarkerClasses();

} // namespace q
