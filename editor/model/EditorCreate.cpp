// The controller's creation of a level object from an entry of the object catalogue: the object of
// the entry's type and kind at the spawn point, selected and drawn above its layer's objects.
#include "editor/model/EditorController.h"
#include "editor/model/EditorTutorialState.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/KeyframeCamera.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/LogicObject.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/player/Avatar.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/Joint.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/util/XmlAttributes.h"

#include <numbers>

namespace {

namespace T = q::ObjectType;

// Heights at which new objects appear, in world units. The view's vertical position plays no part.
// The two portals of a pair share one x and lie three units apart, at 5 and 8.
constexpr float kSpawnY = 5.0f;
constexpr float kSecondPortalY = 8.0f;
constexpr int32_t kCreateSoundEvent = 87;
constexpr float kCreateSoundVolume = 0.13f;
constexpr float kCreateSoundPitch = 20.0f;

// Which sound ends a creation: the fixed editor event at the view, the obstacle's own material
// sound at its place, or nothing from this code.
enum class CreateSound { Editor, ObstacleFeedback, None };

// Whether a (type, kind) pair of the logic objects and joints is one the catalogue makes: event
// kind 9 has no class of its own here.
bool catalogueLogicKind(int32_t type, int32_t kind) {
    // A type outside these five is refused as well, so the factory is not asked for it. For
    // example, event kind 10 passes while kinds 9 and 11 fail.
    switch (type) {
    case T::Trigger:
        return kind >= 0 && kind <= 4;
    case T::Event:
        return kind >= 0 && kind <= 10 && kind != 9;
    case T::ValueSource:
        return kind >= 0 && kind <= 9;
    case T::Joint:
        return kind >= 0 && kind <= 3;
    case T::Filter:
        return kind >= 0 && kind <= 2;
    default:
        return false;
    }
}

// Whether the kind of the type takes the active layer's value.
bool logicKindTakesLayer(int32_t type, int32_t kind) {
    // Joints, triggers of kinds 0 to 2 and event kind 0 end in false and keep whatever layer the
    // factory gave them.
    switch (type) {
    case T::Trigger:
        return kind == 3 || kind == 4;
    case T::Event:
        return kind != 0;
    case T::ValueSource:
    case T::Filter:
        return true;
    default:
        return false;
    }
}

// A logic object or joint of the factory for the world, placed at the point with its editor body
// and icon.
q::GameObject* placeFromFactory(World* world, int32_t type, int32_t kind, int32_t layer,
                                const q::Position& at) {
    // The check comes before the factory call, so an unlisted pair creates nothing. The null
    // result makes the caller stop before it adds or selects an object.
    if (!catalogueLogicKind(type, kind)) {
        return nullptr;
    }
    q::GameObject* object = q::objectFactoryCreate(world, type, kind);
    if (!object) {
        return nullptr;
    }
    if (logicKindTakesLayer(type, kind)) {
        object->setLayer(layer, false);
    }
    // The placement and the body get the same point, so the two start out in agreement.
    object->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
    object->createBody(at, 0.0f);
    // A logic object that already has a sprite keeps it and gets no icon. It then falls through to
    // the joint test, which matches only joints.
    if (auto* logic = dynamic_cast<q::SignalSystem::LogicObject*>(object); logic && !logic->sprite()) {
        logic->createEditorIcon();
    } else if (auto* joint = dynamic_cast<q::Joint*>(object)) {
        joint->createEditorSprite();
    }
    return object;
}

} // namespace

// The steps run in a fixed order: limits, tutorial, pending history, deselection, spawn point,
// construction, then adding, selecting and sound. Once the selection is cleared it stays cleared,
// even when the entry turns out to make nothing.
void EditorController::createObjectFromCatalogue(const CatalogueEntry& entry) {
    // A saved group's entry carries its place in the favourites' list as its kind.
    const bool savedGroup = entry.typeId == T::GroupIcon;
    // The limit check shows its own warnings and returns true to refuse. It runs first, so a
    // refused entry leaves the tutorial, the history and the selection untouched.
    if (!m_world || checkCatalogueLimit(entry.typeId, savedGroup ? entry.kind : -1)) {
        return;
    }
    if (m_tutorial && m_tutorial->step() == 2) {
        m_tutorial->moveFrom({2}, 3);
    }
    // A move still pending on the selection is recorded before the deselection and before the new
    // object exists, so that the snapshot does not contain the creation.
    if (m_selection.hasUncommittedMove()) {
        pushUndoSnapshot();
    }
    m_selection.deselectAll();

    // A layer without a record keeps factor 1, which means it scrolls with the view.
    float parallax = 1.0f;
    auto layerRecord = m_world->m_layers.find(activeLayerKey());
    if (layerRecord != m_world->m_layers.end()) {
        parallax = layerRecord->second.factor.x;
    }
    // The view position is in pixels, 64 to a world unit, and is scaled by the layer's factor so
    // that the object appears in view on a layer that scrolls at another rate. With the view at x
    // 640, factor 1 gives 10 + 7.5 = 17.5 and factor 0.5 gives 5 + 7.5 = 12.5.
    const q::Position spawn{m_view->position.x * parallax / 64.0f + 7.5f, kSpawnY, 0.0f};
    // A saved group takes its own path, which does its own selection, pick mode and sound. Nothing
    // below runs for it.
    if (savedGroup) {
        placeSavedGroup(entry.kind, spawn);
        return;
    }
    const int32_t layer = activeLayerKey();
    const int32_t kind = entry.kind;
    GameData* data = GameData::instance();

    q::GameObject* made = nullptr;
    q::Laser* laser = nullptr;
    CreateSound sound = CreateSound::Editor;
    switch (entry.typeId) {
    case T::Avatar:
        made = new q::Avatar(m_world, spawn, 0.0f);
        break;
    case T::Item:
        made = q::placeItemOfKind(m_world, kind, spawn);
        sound = CreateSound::None;
        break;
    case T::Obstacle: {
        auto* obstacle = new q::Obstacle(m_world, kind, spawn);
        made = obstacle;
        sound = CreateSound::ObstacleFeedback;
        // These two obstacle kinds come with a laser as a second object. It is attached to the
        // obstacle at the offset in the obstacle's definition, where a missing attribute counts as
        // 0.
        if (kind == q::ObstacleId::LaserTurret || kind == q::ObstacleId::LaserHolder) {
            laser = new q::Laser(m_world, spawn);
            laser->attachedObject = obstacle;
            const XmlNode* definition = obstacle->definition;
            laser->setAttachOffset(b2Vec2(xmlFloatAttribute(definition, "laserOffsetX", 0.0f),
                                          xmlFloatAttribute(definition, "laserOffsetY", 0.0f)),
                                   0.0f);
            // The placement is stored after the offset is set, so that it is taken from the
            // attached position and not from the bare spawn point.
            laser->storePlacementFromBody();
            // The holder's laser starts switched on, the turret's switched off.
            laser->setEnabled(kind == q::ObstacleId::LaserHolder);
        }
        break;
    }
    case T::Background: {
        // The background is looked up by the level's time of day together with the kind, and a
        // level without info counts as Dawn. If no definition is found, nothing is made.
        const TimeOfDay timeOfDay =
            m_world->levelInfo() ? m_world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
        if (XmlNode* definition = data->findBackground(numberOf(timeOfDay), kind)) {
            made = new q::Background(m_world, definition, spawn, 0.0f);
        }
        break;
    }
    case T::ParticleEffect: {
        if (XmlNode* definition = q::placedEffectDefinition(kind)) {
            made = new q::ParticleEffect(m_world, definition, spawn, 0.0f, 1.0f, layer);
        }
        break;
    }
    case T::Checkpoint:
        made = new q::Checkpoint(m_world, spawn);
        break;
    case T::BlackFiller:
        made = new q::BlackFiller(m_world, spawn, layer, kind != 1, true, true);
        break;
    case T::Trigger:
    case T::Event:
    case T::ValueSource:
    case T::Joint:
    case T::Filter:
        made = placeFromFactory(m_world, entry.typeId, kind, layer, spawn);
        break;
    case T::Eyes:
        made = new q::Eyes(m_world, spawn, layer, kind);
        break;
    // One entry makes a pair of portals. The code after the switch handles a single object, so the
    // first portal is turned, added and selected here and only the second goes on.
    case T::Portal: {
        auto* first = new q::Portal(m_world, spawn);
        first->setAngle(std::numbers::pi_v<float>);
        // Storing must follow the turn, or the stored placement would lack the half turn.
        first->storePlacementFromBody();
        m_world->addObject(first, true, true);
        m_selection.selectObject(first, true);
        made = new q::Portal(m_world, q::Position{spawn.x, kSecondPortalY, 0.0f});
        sound = CreateSound::None;
        break;
    }
    case T::KeyframeCamera:
        made = new q::KeyframeCamera(m_world, spawn);
        break;
    case T::Toner:
        made = new q::Toner(m_world, spawn, layer);
        break;
    case T::Magnet:
        made = new q::Magnet(m_world, spawn);
        break;
    case T::BlowVacuum:
        made = new q::BlowVacuum(m_world, spawn);
        break;
    case T::ObjectEmitter:
        made = new q::ObjectEmitter(m_world, spawn);
        break;
    case T::GravityChanger:
        made = new q::GravityChanger(m_world, spawn);
        break;
    case T::TimeScape:
        made = new q::TimeScape(m_world, spawn);
        break;
    case T::LabelObject:
        made = new q::LabelObject(m_world, spawn, layer);
        break;
    case T::ForceObject:
        // Only kind 11 gives the linear force; every other kind gives the angular one.
        made = new q::ForceObject(m_world, spawn, 0.0f,
                                  kind != 11 ? q::ForceObject::Angular : q::ForceObject::Linear);
        break;
    case T::LinkerObject:
        made = new q::LinkerObject(m_world, spawn);
        break;
    default:
        break;
    }
    // Unknown types, refused logic kinds and missing definitions all end here, with nothing added
    // and no sound.
    if (!made) {
        return;
    }

    // The laser is added before its obstacle, so the obstacle is the later arrival when it is
    // re-filed below.
    if (laser) {
        m_world->addObject(laser, true, true);
    }
    m_world->addObject(made, true, true);
    // Portals and triggers of kind 1 are left out of the re-filing and keep the order they got
    // when added.
    const bool ownOrder = made->typeId() == T::Portal || (made->typeId() == T::Trigger && made->kind() == 1);
    if (!ownOrder) {
        // Re-filed with its arrival index (the last of the level's objects), it draws above the
        // objects already on its layer.
        made->setZOrder(made->zOrder());
    }
    m_picking->applyCategoryVisibility(made);
    m_selection.selectObject(made, true);
    // The new object is an edit not yet in the history: the end of the drag that places it (or the
    // catalogue at once, when no drag follows) records it and autosaves.
    m_selection.setModified(true);
    setPickMode(1);

    switch (sound) {
    case CreateSound::Editor:
        // The sound is placed at the view, without the layer's factor, so it can differ from the
        // spawn point on a layer with another factor.
        playSoundEventAt(kCreateSoundEvent, m_view->position.x / 64.0f, m_view->position.y / 64.0f,
                         kCreateSoundVolume, kCreateSoundPitch);
        break;
    case CreateSound::ObstacleFeedback:
        if (const auto* obstacle = dynamic_cast<const q::Obstacle*>(made)) {
            const q::Position at = obstacle->position();
            m_world->m_impacts.playFeedbackSound(obstacle->materialType, at.x, at.y,
                                                 obstacle->boundingRadius());
        }
        break;
    case CreateSound::None:
        break;
    }
}

// The caller has already passed the limits and cleared the selection. If the hook is unset, fails
// or yields no members, nothing is selected or marked modified, but the pick mode and the sound
// still follow.
void EditorController::placeSavedGroup(int32_t index, const q::Position& spawn) {
    q::ObjectGroup loaded;
    const GroupHooks& hooks = groupHooks();
    if (hooks.instantiate && hooks.instantiate(*this, index, spawn.x, spawn.y, &loaded) &&
        !loaded.members().empty()) {
        // The test above guarantees at least one member, so taking the front is valid. This member
        // also stands for the whole group in the lookup and the selection below.
        q::GameObject* first = loaded.members().front();
        // A group file that held a group of its own brought it along; otherwise its objects become
        // one group with its icon.
        if (m_world->m_groups && !m_world->m_groups->findGroupOf(first)) {
            if (q::ObjectGroup* group = m_world->m_groups->createGroupFrom(loaded)) {
                group->createIcon(m_world);
            }
        }
        for (q::GameObject* member : loaded.members()) {
            m_picking->applyCategoryVisibility(member);
        }
        m_selection.selectObject(first, true);
        m_selection.setModified(true);
        m_world->applyVisibilityMask(static_cast<int32_t>(m_picking->visibilityMask()));
    }
    setPickMode(1);
    playSoundEventAt(kCreateSoundEvent, m_view->position.x / 64.0f, m_view->position.y / 64.0f,
                     kCreateSoundVolume, kCreateSoundPitch);
}
