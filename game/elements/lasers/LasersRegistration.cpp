#include "game/elements/lasers/LasersRegistration.h"

#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

namespace q {

namespace {

void objectAdded(World& world, GameObject* object) {
    if (object->typeId() == ObjectType::Portal) {
        addPortal(world, static_cast<Portal*>(object));
    }
}

void objectRemoved(World& world, GameObject* object) {
    portalObjectRemoved(world, object);
    removeLaserLinksTo(world, object);
}

void resetAll(World& world) {
    resetPortals(world);
    for (GameObject* laser : world.m_lasers.all) {
        laser->reset();
        world.deactivateLayerObject(laser, true);
    }
    world.m_lasers.active.clear();
}

void step(World& world) {
    updateActivePortals(world);
    updateActiveLasers(world);
}

void snapshot(World& world) {
    for (GameObject* portal : world.m_portals.active) {
        portal->storePreviousTransform();
    }
    for (GameObject* laser : world.m_lasers.all) {
        laser->storePreviousTransform();
    }
}

void interpolate(World& world, float alpha, float oneMinusAlpha) {
    for (GameObject* portal : world.m_portals.active) {
        static_cast<Portal*>(portal)->updateGraphics(alpha, oneMinusAlpha);
    }
    for (GameObject* laser : world.m_lasers.all) {
        static_cast<Laser*>(laser)->updateBeamGraphics(alpha, oneMinusAlpha);
    }
}

} // namespace

void registerLaserClasses() {
    registerObjectCreator(ObjectType::Portal, [](int32_t) { return new Portal(); });
    registerObjectCreator(ObjectType::Laser, [](int32_t) { return new Laser(); });
    ObjectGroup::setPortalPartnerFinder(
        [](const GameObject* portal) -> GameObject* { return static_cast<const Portal*>(portal)->linkedPortal; });
    World::portalLaserHooks = World::PortalLaserHooks{&objectAdded, &objectRemoved, &resetAll,
                                                      &step,        &snapshot,      &interpolate};
}

} // namespace q
