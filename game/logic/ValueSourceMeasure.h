#pragma once

#include "game/logic/ValueSource.h"

#include <functional>

namespace q::SignalSystem {

// The value sources that measure the live world every tick through links to other objects (a link
// may name a player's avatar). While switched off they keep their value.

// The distance between two points chosen by distanceMode: 0 self against the camera, 1 objectA
// against self, 2 (and above 4) objectB against objectA, 3 the avatars' centre against self, 4 the
// avatars' centre against objectA; on axis 0 (x), 1 (y) or 2 (straight line). A missing link gives 0.
class ValueSourceDistance : public ValueSource {
public:
    ValueSourceDistance();
    GameObject* clone() const override;
    void loadDefaults() override;
    void computeValue() override;
    // Links 0 (property 140) and 1 (141), moving the editor's line.
    void setLink(int32_t end, GameObject* object);

    GameObject* objectA = nullptr;
    GameObject* objectB = nullptr;
    int32_t axis = 0;
    int32_t distanceMode = 0;
    bool isSigned = false;

protected:
    void replaceLink(GameObject* from, GameObject* to) override;
    // bytes axis, distanceMode, signed, int16 references A and B. Versions 26 to 28 have a presence
    // byte before each index (no avatars); versions before 26 carry float x and y first.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// In degrees: angleMode 0 the direction from A to B (clockwise positive; relative to A's rotation
// unless absolute), 1 B's rotation relative to A's (counter-clockwise); plus offset. A missing link
// keeps the value.
class ValueSourceAngle : public ValueSource {
public:
    ValueSourceAngle();
    GameObject* clone() const override;
    void loadDefaults() override;
    void computeValue() override;
    // Links 0 (property 339) and 1 (340).
    void setLink(int32_t end, GameObject* object);

    int32_t angleMode = 0;
    bool absolute = false;
    float offset = 0.0f;
    GameObject* objectA = nullptr;
    GameObject* objectB = nullptr;

protected:
    void replaceLink(GameObject* from, GameObject* to) override;
    // bytes angleMode, absolute, float offset, int16 references A and B; versions before 29 are
    // refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// One quantity of infoObject: 0 speed, 1 angular speed, 2 x, 3 y, 4 angle in degrees, 5 scale (an
// avatar's size), 6 and 7 its point on the screen. A missing link keeps the value.
class ValueSourceObjectInfo : public ValueSource {
public:
    ValueSourceObjectInfo();
    GameObject* clone() const override;
    void loadDefaults() override;
    void computeValue() override;
    // The link (property 337).
    void setInfoObject(GameObject* object);

    // An avatar's current size factor; installed by the avatar class (without it: its scale).
    static inline std::function<float(const GameObject&)> avatarSize;
    // A point of the object's layer (points) in world space; installed by the render layer (without
    // it the layers do not move).
    static inline std::function<std::pair<float, float>(const GameObject&, float x, float y)> layerToWorld;

    GameObject* infoObject = nullptr;
    int32_t infoKind = 0;

protected:
    void replaceLink(GameObject* from, GameObject* to) override;
    // byte infoKind, int16 reference; versions before 29 are refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

} // namespace q::SignalSystem
