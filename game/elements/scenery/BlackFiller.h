#pragma once

#include "engine/core/math/Point.h"
#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

namespace engine::ui {
class PrimitiveNode;
}

namespace q {

// A flat coloured rectangle or circle drawn in front of (draw order 99999) or behind (-99999)
// everything else of its layer, to black out or tint parts of the scenery. Its colour mixes two
// colour variants of its definition ("filler_rectangle" or "filler_circle" under "general" of
// "tools.xml"; a colour id without a variant counts as black), with its own opacity and a preset
// or custom blend. The render layer batches its shape with the other primitives of the same blend,
// unless another object owns the filler (a label's background): then the shape is a node of its
// own. In play it has no body; in the editor a level filler has an icon and a small body.
class BlackFiller : public GameObject {
public:
    enum ShapeKind : int32_t { Rectangle = 0, Circle = 1 };

    // Level loading into the world (null: made on its own): a rectangle, a level object, in front.
    explicit BlackFiller(World* world);
    // A new filler in the world: 2 × 2 m for a circle, 4 × 4 m for a rectangle.
    BlackFiller(World* world, const Position& position, int32_t layer, bool circle, bool inFront,
                bool isLevelObject);
    BlackFiller(const BlackFiller& other);
    ~BlackFiller() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setNodePosition(const Position& position) override;
    void setNodeAngle(float angle) override;
    void setPlacement(const Position& position, float angle) override;
    void setScale(float scale) override;
    // max(width, height) / 6 for a circle, / 12 for a rectangle.
    float scale() const override;
    std::string name() const override { return "Black filler"; }
    void setVisible(bool visible) override;
    void setOpacity(float factor) override;
    void setEditorOpacity(float value) override;
    float opacity() const override { return m_fillOpacity; }
    int32_t typeId() const override { return ObjectType::BlackFiller; }
    void reset() override;
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }

    void setShapeKind(int32_t kind);
    void setColorId1(int32_t id);
    void setColorId2(int32_t id);
    void setColorMix(float t);
    void setBlendMode(int32_t mode);
    void setCustomBlend(bool custom, int32_t source, int32_t destination);
    void setInFront(bool inFront);
    // The object whose render tag the shape uses; a filler with an owner is drawn on its own.
    void setOwner(GameObject* owner);
    // Applies the current blend and files the shape anew with the render layer.
    void updateRenderRegistration();
    // The editor's resize handle, in points, and a resize by a handle move in points.
    engine::Point sizeHandlePoint() const;
    void resizeBy(float dx, float dy);

    // The colour of the shape: each channel (int)(c1 × (1 − mix) + c2 × mix).
    Color3B mixedColour() const;
    // The GL blend factors the shape draws with.
    uint32_t blendSource() const;
    uint32_t blendDestination() const;

    // byte kind, byte in front, float width, float height, float opacity, int32 colour id 1, int32
    // blend preset, byte custom blend, int32 custom source, int32 custom destination, int32 colour
    // id 2, float mix.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 6 to 9; before 9 the filler is in front only on layer 0 with preset 0 and no custom
    // blend. Anything else, a short record or a number that is not one: 1, with nothing built.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    engine::ui::PrimitiveNode* shapeNode() const { return m_shapeNode; }
    int32_t shapeKind() const { return m_shapeKind; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    bool inFront() const { return m_inFront; }
    bool isLevelObject() const { return m_isLevelObject; }
    bool isStandalone() const { return m_standaloneNode; }
    int32_t colorId1() const { return m_colorId1; }
    int32_t colorId2() const { return m_colorId2; }
    float colorMix() const { return m_colorMix; }
    int32_t blendMode() const { return m_blendMode; }
    bool customBlend() const { return m_customBlend; }
    // The stored custom factors, as the level file keeps them.
    int32_t customSource() const { return m_customSource; }
    int32_t customDestination() const { return m_customDestination; }
    GameObject* owner() const { return m_owner; }
    // A filler of the level (editor body and icon) or one that another object owns.
    void setIsLevelObject(bool levelObject) { m_isLevelObject = levelObject; }

    static constexpr int32_t kFrontOrder = 99999;
    static constexpr int32_t kBackOrder = -99999;

private:
    void lookUpDefinition();
    void buildShape();
    void removeShape();
    void createEditorIcon();
    void resizeShape();
    void placeShape(const Position& position, float angle);

    engine::ui::PrimitiveNode* m_shapeNode = nullptr;
    int32_t m_shapeKind = Rectangle;
    float m_width = 4.0f;
    float m_height = 4.0f;
    XmlNode* m_definition = nullptr;
    int32_t m_colorId1 = 0;
    int32_t m_colorId2 = 0;
    float m_colorMix = 0.0f;
    float m_fillOpacity = 1.0f;
    int32_t m_blendMode = 0;
    bool m_customBlend = false;
    int32_t m_customSource = 1;
    int32_t m_customDestination = 0;
    bool m_isLevelObject = true;
    bool m_inFront = true;
    bool m_standaloneNode = false;
    GameObject* m_owner = nullptr;
};

} // namespace q
