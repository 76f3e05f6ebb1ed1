#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/GameObject.h"
#include "platform/AudioEvents.h"
#include "services/util/XmlAttributes.h"

namespace engine {
class Node;
class Sprite;
} // namespace engine

namespace q {

// The exit pipe of a level; every level has exactly one, at the x of the last checkpoint. A solid
// tip with two glows and a mask, the "end-pipe" stream sucked into its mouth (2 m behind the tip
// along its axis) and a looping sound while it is active in play. Its placement travels in the
// common record, so its own record is empty.
class EndPoint : public GameObject {
public:
    // For the level reader of the world (null: made on its own): the body and graphics come with
    // readRecord.
    explicit EndPoint(World* world);
    // A new end point of the world at the placement, with its body, graphics and stream.
    EndPoint(World* world, const Position& placement);
    ~EndPoint() override;

    int32_t typeId() const override { return ObjectType::EndPoint; }
    std::string name() const override { return "End point"; }
    bool canClone() const override { return false; }
    bool canDelete() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool canSaveInGroup() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // A static body of the "tube-tip" shape, in play too.
    void createBody(const Position& position, float angle) override;
    // Not left of the left border, pushing the right border ahead, never left of the
    // second-to-last checkpoint + 0.01; in the editor the end checkpoint follows.
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    // The body, the stream and, in play, the loop sound go with the activation.
    void setActive(bool active) override;
    void releaseSoundEvent(void* event) override;
    void reset() override;
    void storePlacementFromBody() override;

    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 2: nothing (the common record's transform); version 1: float x, y and angle.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // position - 2 m along the axis.
    Position mouthPoint() const;
    engine::Sprite* tip() const { return m_tip; }
    engine::Sprite* outerGlow() const { return m_outerGlow; }
    engine::Sprite* innerGlow() const { return m_innerGlow; }
    engine::Sprite* mask() const { return m_mask; }
    GameObject* pipeEffect() const { return m_pipeEffect; }
    bool hasLoopEvent() const { return m_loopEvent.serial != 0; }

private:
    void buildGraphics();
    void createPipeEffect();
    void acquireLoopEvent();
    void dropLoopEvent();
    void updateGlowPositions();
    void destroyGraphics();

    // "other"/"endpoint" of tools.xml.
    XmlNode* m_definition = nullptr;
    GameObject* m_pipeEffect = nullptr;
    platform::EventHandle m_loopEvent;
    engine::Sprite* m_tip = nullptr;
    engine::Sprite* m_outerGlow = nullptr;
    engine::Sprite* m_innerGlow = nullptr;
    engine::Sprite* m_mask = nullptr;
};

// One of the two ends of the playable level (side 0 left, 1 right), always at y 5. It draws a
// black area over everything beyond it, and the editor keeps it outside the checkpoints' range.
class LevelBorderMarker : public MarkerObject {
public:
    // For the level reader of the world: the world's second marker is the right one.
    explicit LevelBorderMarker(World* world);
    // A new marker of the world at (x, 5) with its icon and black area.
    LevelBorderMarker(World* world, float x, int32_t side);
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
    bool canSaveInGroup() const override { return false; }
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
