/*
 * Makes the editor icon of an object group and hands ObjectGroup a callback that creates one on
 * demand. Picture and body shape both come from the tools document, so the definition is looked up
 * before the body and the sprite are made from it.
 */
#include "game/elements/markers/GroupIcon.h"

#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

namespace q {

GroupIcon::GroupIcon(World* world, ObjectGroup* group, const Position& position, int32_t layer)
    : MarkerObject(world), m_group(group) {
    m_definition = firstChildElement(firstChildElement(rootElement(&toolsDocument), "other"), "group_icon");
    m_zOrder = 200;
    m_layer = layer;
    // The body comes first, since createIcon returns without a sprite when there is none.
    createBody(position, 0.0f);
    createIcon(xmlTextAttributeOr(m_definition, "gfx", ""));
    storePlacementFromBody();
}

std::string GroupIcon::markerShape() const {
    return xmlTextAttributeOr(m_definition, "collision", "");
}

void installGroupIconMaker() {
    ObjectGroup::setIconMaker([](World* world, ObjectGroup& group) -> GameObject* {
        // Only the editor shows groups; a level in play has no icons.
        if (!world || !world->m_editor) {
            return nullptr;
        }
        auto* icon = new GroupIcon(world, &group, Position{}, 0);
        world->addObject(icon, false, false);
        return icon;
    });
}

} // namespace q
