#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "services/util/XmlAttributes.h"

namespace q {

// An editor marker that says how high the camera stands when it passes here: the world's
// KeyframeCameraPath is built from the positions of all of them. No behaviour in play.
class KeyframeCamera : public MarkerObject {
public:
    // For the object factory: the level reader places it through readRecord.
    explicit KeyframeCamera(World* world);
    // Placed in the editor.
    KeyframeCamera(World* world, const Position& position);

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::KeyframeCamera; }
    std::string name() const override { return "Keyframe Camera"; }
    void setVisible(bool visible) override;
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // Nothing: the position travels in the common record.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Version 1 reads nothing, version 0 the position (two floats); other versions are refused.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

protected:
    std::string markerShape() const override;

private:
    void build(const Position& position);

    // "general"/"keyframe_camera" of tools.xml: "gfx" and "collision".
    XmlNode* m_definition = nullptr;
};

// The marker body's visibility of a marker in the editor: the icon follows the flag; the body is
// switched off with it, and on again unless the marker's world is the editor's and it plays or
// edits another layer.
void setMarkerVisible(GameObject& marker, bool visible);

} // namespace q
