#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Size.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/Color3B.h"
#include "ui/reader/LayoutFile.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutSelectorResolver.h"

#include <string>

namespace engine {
class Animation;
class SpriteFrame;
class Texture2D;
} // namespace engine

namespace engine::ui {

class LayoutReader;

// What the parse step of a property gives its apply step; which fields count depends on the type.
struct LayoutParsedValue {
    Point point;
    Size size;
    float x = 0.0f, y = 0.0f; // pairs: scales, value and variance, float-xy
    float floats[8] = {};     // colour and variance
    float number = 0.0f;      // float, degrees, float-scale
    int32_t integer = 0;
    bool flag = false, flagY = false;
    uint8_t byte = 0;
    Color3B color;
    BlendFunc blend;
    std::string text;
    SpriteFrame* frame = nullptr; // autoreleased or cached
    Texture2D* texture = nullptr; // cached
    Animation* animation = nullptr;
    Node* embedded = nullptr;
    Object* target = nullptr;
    MenuSelector menuHandler = nullptr;
    LayoutControlSelector controlHandler = nullptr;
    uint32_t controlEvents = 0;
};

// Turns one node record into an engine node: creates the node for the record's class, then parses
// every property by its type (some parses act at once: a position places the node, a scale-lock
// scales it, animated properties file their base values, frames and textures are loaded) and, when
// the property applies on this platform, applies it by its name. A loader refines the names its
// node type understands and passes the others to the loader it refines; a name nobody knows is
// logged and changes nothing.
class LayoutNodeLoader : public Object {
public:
    virtual Node* loadNode(Node* parent, LayoutReader* reader) { return createNode(parent, reader); }
    virtual void applyProperties(Node* node, Node* parent, const LayoutNodeRecord& record,
                                 LayoutReader* reader);

protected:
    virtual Node* createNode(Node* parent, LayoutReader* reader);
    // False when the name is not one this loader (or a loader it refines) applies.
    virtual bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                               const LayoutParsedValue& value, LayoutReader* reader);

private:
    LayoutParsedValue parseProperty(Node* node, Node* parent, const LayoutPropertyRecord& property,
                                    LayoutReader* reader);
};

// The font the "CCLabelTTF" loader gives every label, whatever the document names.
inline constexpr const char* kLayoutTrueTypeFont = "fonts/American Captain.ttf";

} // namespace engine::ui
