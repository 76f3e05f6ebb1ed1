/*
 * Tiles copies of one background definition at even steps over the stretch of the layer that the
 * camera can reach, and adds each to the world.
 */
#include "tools/level-make/Sky.h"

#include "game/elements/scenery/Background.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameData.h"
#include "services/util/XmlAttributes.h"

namespace {

constexpr int32_t kSkyGraphic = 7;
constexpr float kPieceWidth = 4.0f; // the sky frame's width in metres (256 points)
constexpr float kViewWidth = 18.0f; // a little over the widest view, 1137.8 points
constexpr float kPieceFoot = -3.0f;

} // namespace

void addSky(World& world, int32_t timeOfDay, float from, float to) {
    // The speed sits on the definition's grandparent element; a missing link on the way up leaves
    // the layer null, and nothing is added.
    XmlNode* definition = GameData::instance()->findBackground(timeOfDay, kSkyGraphic);
    XmlNode* graphics = definition ? definition->parent() : nullptr;
    XmlNode* layer = graphics ? graphics->parent() : nullptr;
    if (!layer) {
        return;
    }
    const float speed = xmlFloatAttribute(layer, "speed", 0.0f);
    // The range is scaled into layer units before the view's width is added: from 0 to 50 at speed
    // 0.5, last is 43 and pieces go at -4, 0, 4 and on to 40. Without a speed attribute both ends
    // scale to 0, and six pieces from -4 to 16 remain.
    const float last = to * speed + kViewWidth;
    for (float x = from * speed - kPieceWidth; x < last; x += kPieceWidth) {
        auto* piece = new q::Background(&world, definition, q::Position{x, kPieceFoot, 0.0f}, 0.0f);
        piece->setPlacementAll(q::Position{x, kPieceFoot, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(piece, true, true);
    }
}
