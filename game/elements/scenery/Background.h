#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <string>

namespace q {

// One decorative graphic of the level's scenery: a sprite of the time-of-day theme of
// "background.xml" in one of the world's drawing layers, with its own opacity, colour variant,
// mirroring and a flag that hides it in play. It has no body in play (in the editor a static one,
// for picking), so it keeps its own transform and blends its display between ticks itself.
//
// Which graphic it shows follows the world's time of day: the same graphic id names the graphic of
// each theme, so a level read at dusk takes the dusk theme's graphic, folder and "dusk-" shapes.
// On a poor device the graphics of layer 9, and of layer 8 at day, are not made; on a poor or
// medium one neither are those whose layer element has an "id" below 2 (or none).
class Background : public GameObject {
public:
    // Level loading into the world (null: made on its own): no definition until the record names one.
    explicit Background(World* world);
    // A new graphic of `definition` (an element of "background.xml") at the transform in the world.
    Background(World* world, XmlNode* definition, const Position& position, float angle);
    ~Background() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    Position position() const override;
    float angle() const override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setPlacementPosition(const Position& position) override;
    void setPlacementAngle(float angle) override;
    void setTransform(const Position& position, float angle) override;
    void setScale(float scale) override;
    std::string name() const override;
    void setOpacity(float factor) override;
    void setEditorOpacity(float value) override;
    float opacity() const override { return m_opacity; }
    int32_t typeId() const override { return ObjectType::Background; }
    void reset() override;
    // The previous transform and opacity, for blending.
    void storePreviousTransform() override;
    void toggleMirror() override;
    bool editorCapabilityB() const override { return false; }
    float minScale() const override { return 0.01f; }
    float maxScale() const override;
    void blendDisplay(float alpha, float oneMinusAlpha) override;

    void setShownInPlay(bool shown) override;
    bool isShownInPlay() const override { return m_shownInPlay; }
    void setColorId(int32_t id);
    int32_t colorId() const { return m_colorId; }
    // The definition offers the opacity property (a non-zero "opacity"), and colour variants.
    bool hasOpacitySetting() const;
    bool hasColourVariants() const;

    // int32 graphic id, int32 draw order, float opacity, int32 colour id, byte shown in play, byte
    // mirrored. A graphic read without a definition or a sprite (an id this data set lacks, a layer
    // the device leaves out, no sprite frames) writes the id and mirroring it was read with, so that
    // a level saved after play is the level read; one placed without a definition writes -1.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 7 to 9; the draw order is kept within 0 to 2. Anything else, a short record or a
    // number that is not one: 1.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    XmlNode* definition() const { return m_definition; }
    bool isMissing() const { return m_missing; }
    bool isDirty() const { return m_dirty; }
    // The sprite frame and the shape names the graphic was made with (empty before it was).
    const std::string& frameName() const { return m_frameName; }
    const std::string& anchorShapeName() const { return m_anchorShape; }
    std::string bodyShapeName() const;

    // The ground scenery of a theme: a graphic of layer 10 whose left edge lies at x, and its width
    // in metres (the level container's theme loading).
    static GameObject* makeSceneryPiece(World& world, XmlNode* definition, float x, float& width);

private:
    struct Transform {
        float angle = 0.0f;
        Position position;
        Scale scale;
    };

    void loadGraphic(bool flipX);
    void placeSprite();
    XmlNode* layerElement() const;
    bool isMirrored() const;

    XmlNode* m_definition = nullptr;
    // The graphic id and mirroring of the record read (or of the graphic made), for when no
    // definition or sprite holds them.
    int32_t m_graphicId = -1;
    bool m_mirrored = false;
    float m_opacity = 1.0f;
    float m_previousOpacity = 1.0f;
    int32_t m_colorId = 0;
    bool m_dirty = true;
    bool m_shownInPlay = true;
    bool m_missing = false;
    Transform m_current;
    Transform m_previous;
    std::string m_frameName;
    std::string m_anchorShape;
};

} // namespace q
