#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <string>

class World;
class WorldRenderer;

namespace engine {
class Sprite;
}

// What the scenery classes ask of the world they are placed in. Each answer holds without a world
// too (tests and tools build objects on their own): no editor, no render layer, time of day 0.
namespace q::scenery {

// The world is the level editor's, whatever its mode.
bool inEditor(const World* world);
// The editor edits: not in its test play (mode 2) nor its publish validation play (mode 4). Only
// then do the scenery objects have bodies, so that the editor can pick them.
bool editing(const World* world);
// The editor runs one of its plays.
bool editorPlaying(const World* world);
WorldRenderer* renderLayer(const World* world);
// The object's tag in its world's render layer.
int32_t renderTagOf(const GameObject* object);
// The time of day of the world's level (dawn without a level).
TimeOfDay timeOfDay(const World* world);

// The element `name` under "general" of "tools.xml"; null when there is none.
XmlNode* toolDefinition(const char* name);
// The "r", "g" and "b" of the child of `list` whose "id" is `id`. With lastWins the last such child
// counts, otherwise the first; `fallback` when no child has the id.
Color3B colourOfId(const XmlNode* list, int32_t id, bool lastWins, Color3B fallback);
// True when the child has an "id" equal to `id` (a child without "id" matches id 0 only when
// absentIsZero).
bool hasId(const XmlNode* child, int32_t id, bool absentIsZero);

// A static body of the owner's world's physics at the transform, its user data the owner; null
// without a world or its physics.
b2Body* makeStaticBody(GameObject* owner, const Position& position, float angle);
// An opacity of 0..1 as a byte (values outside clamped).
uint8_t opacityByte(float opacity);
// The shape-cache body of a definition: its "collision", else its "filename" without the last four
// characters (the extension).
std::string shapeBaseName(const XmlNode* definition);
// The sprite of the frame, or null when the frame is not loaded.
engine::Sprite* spriteOfFrame(const std::string& frameName);
// The editor icon of a definition: the sprite of its "gfx" frame on the body's transform, anchored
// as its "collision" shape; null when the frame is not loaded.
engine::Sprite* placedIconSprite(const XmlNode* definition, const b2Body* body);

} // namespace q::scenery
