/*
 * Connects portals and lasers to the game's shared machinery. registerLaserClasses registers a
 * creator for both types, tells object groups how to find a portal's partner and installs two sets
 * of element list hooks. Through these hooks the world's events reach the portal and laser
 * functions. For snapshots and display the portal hooks walk the active portals, while the laser
 * hooks walk the whole laser list.
 */
#include "game/elements/lasers/LasersRegistration.h"

#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

namespace q {

namespace {

// The portals step first of the element lists: an object sent through this tick is where the
// others see it.
ElementLists::Hooks portalHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 10;
    hooks.objectAdded = [](World& world, GameObject* object) {
        // Objects of other types come through here too, so the type is checked before the cast.
        if (object->typeId() == ObjectType::Portal) {
            addPortal(world, static_cast<Portal*>(object));
        }
    };
    // Needed for other objects as well: portals keep transit records keyed by object address.
    hooks.objectRemoved = &portalObjectRemoved;
    // A restart from a checkpoint resets the portals just like a full one.
    hooks.reset = [](World& world, uint32_t, bool) { resetPortals(world); };
    hooks.tick = [](World& world, const ElementLists::KeepSet&, const ElementLists::KeepSet&) {
        updateActivePortals(world);
    };
    hooks.snapshot = [](World& world) {
        for (GameObject* portal : world.m_portals.active) {
            portal->storePreviousTransform();
        }
    };
    hooks.interpolate = [](World& world, float alpha, float oneMinusAlpha) {
        for (GameObject* portal : world.m_portals.active) {
            static_cast<Portal*>(portal)->updateGraphics(alpha, oneMinusAlpha);
        }
    };
    // A copied portal still points at its source's partner until this runs.
    hooks.remap = [](World&, const ObjectList& sources, const ObjectList& copies) {
        remapPortalLinks(sources, copies);
    };
    return hooks;
}

// The lasers trace after the fans and before the object emitters.
ElementLists::Hooks laserHooks() {
    ElementLists::Hooks hooks;
    // Being after the portals' 10, the beams meet objects where this tick's portals have put them.
    hooks.order = 70;
    hooks.objectRemoved = &removeLaserLinksTo;
    hooks.reset = [](World& world, uint32_t, bool checkpointRestart) {
        ElementLists::reset(world, world.m_lasers, checkpointRestart, ElementLists::Sleep::InLayer);
    };
    hooks.tick = [](World& world, const ElementLists::KeepSet&, const ElementLists::KeepSet&) {
        updateActiveLasers(world);
    };
    hooks.snapshot = [](World& world) {
        for (GameObject* laser : world.m_lasers.all) {
            laser->storePreviousTransform();
        }
    };
    hooks.interpolate = [](World& world, float alpha, float oneMinusAlpha) {
        for (GameObject* laser : world.m_lasers.all) {
            static_cast<Laser*>(laser)->updateBeamGraphics(alpha, oneMinusAlpha);
        }
    };
    hooks.remap = [](World& world, const ObjectList& sources, const ObjectList& copies) {
        duplicateLasersForCopies(world, sources, copies);
    };
    return hooks;
}

} // namespace

void registerLaserClasses() {
    registerObjectCreator(ObjectType::Portal, [](World* world, int32_t) { return new Portal(world); });
    registerObjectCreator(ObjectType::Laser, [](World* world, int32_t) { return new Laser(world); });
    // The cast is unchecked, so the caller must pass a portal. The answer is null for one without
    // a partner.
    ObjectGroup::setPortalPartnerFinder([](const GameObject* portal) -> GameObject* {
        return static_cast<const Portal*>(portal)->linkedPortal;
    });
    ElementLists::install(portalHooks());
    ElementLists::install(laserHooks());
}

} // namespace q
