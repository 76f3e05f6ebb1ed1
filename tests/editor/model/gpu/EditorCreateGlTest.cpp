// Creating objects from catalogue entries in the editor scene: the class of every type and kind,
// the entries that make nothing, the spawn point in the active layer, the laser obstacles, the
// portal pair, the sounds, the selection and the tutorial step.
#include "EditorSceneFixture.h"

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
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSource.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/player/Avatar.h"
#include "game/player/ItemKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace T = q::ObjectType;

// The sound a creation plays: the editor's event 87, the obstacle's feedback or none.
enum class Sound { Event87, Feedback, None };

// The helpers measure a creation by difference: they look at the level's object list and the sound
// backend's start list before and after, so a test can create many objects in one scene without
// resetting it.
class EditorCreateGlTest : public EditorSceneFixture {
protected:
    // The objects the last creation added to the level, in their order.
    std::vector<q::GameObject*> create(int32_t type, int32_t kind) {
        // The size is remembered rather than an iterator, because adding objects may reallocate
        // the vector. The result is its tail, which relies on creation appending: with 10 objects
        // before and 12 after, elements 10 and 11 are returned.
        const size_t before = world->m_levelObjects.size();
        controller->createObjectFromCatalogue(CatalogueEntry{type, kind});
        return {world->m_levelObjects.begin() + static_cast<std::ptrdiff_t>(before),
                world->m_levelObjects.end()};
    }
    // Without a backend the count is 0, so the differences taken by the tests stay defined.
    size_t soundStarts() const { return sound->backend ? sound->backend->starts.size() : 0; }
    // The editor layer whose layer value is the given one, made active; false when there is none.
    bool activateLayerValue(int32_t value) {
        // The key can be read for the active layer only, so each record is activated in turn until
        // one matches. When none does, the last record tried stays active, which is why callers
        // assert the result.
        for (int32_t k = 0; k < controller->picking().layerRecordCount(); ++k) {
            controller->setActiveLayer(k);
            if (controller->activeLayerKey() == value) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(EditorCreateGlTest, EachEntryMakesItsClassOnTheActiveLayerWithItsSound) {
    ASSERT_NE(start(), nullptr);
    // A background layer of its own, half as fast as the camera, made the active one.
    constexpr int32_t kLayer = 3;
    // The record is set up before the search below, which looks for the layer by its value 3 and
    // not by its position among the editor's layers.
    world->layerRecord(kLayer).factor = b2Vec2(0.5f, 1.0f);
    world->layerRecord(kLayer).index = 3;
    ASSERT_TRUE(activateLayerValue(kLayer));

    using Is = std::function<bool(const q::GameObject*)>;
    // Builds a class check from a typed null pointer: the pointer is never followed, it just lets
    // the compiler deduce Class. The dynamic_cast also accepts classes derived from Class, so a
    // match alone does not prove the exact type.
    auto is = [](auto* tag) -> Is {
        using Class = std::remove_pointer_t<decltype(tag)>;
        return [](const q::GameObject* object) { return dynamic_cast<const Class*>(object) != nullptr; };
    };
    namespace S = q::SignalSystem;
    const struct Case {
        int32_t type;
        int32_t kind;
        Is isClass;
        // True when the object must land on kLayer. False expects layer 0 although kLayer is
        // active, except for backgrounds, whose layer is not compared.
        bool onActiveLayer;
        Sound sound;
    } cases[] = {
        {T::Avatar, 0, is((q::Avatar*)nullptr), false, Sound::Event87},
        {T::Item, 2, is((q::Item*)nullptr), false, Sound::None},
        {T::Obstacle, 2, is((q::Obstacle*)nullptr), false, Sound::Feedback},
        {T::Background, 4, is((q::Background*)nullptr), false, Sound::Event87},
        {T::ParticleEffect, 1, is((q::ParticleEffect*)nullptr), true, Sound::Event87},
        {T::BlackFiller, 0, is((q::BlackFiller*)nullptr), true, Sound::Event87},
        {T::Trigger, 0, is((S::TriggerArea*)nullptr), false, Sound::Event87},
        {T::Trigger, 1, is((S::TriggerButton*)nullptr), false, Sound::Event87},
        {T::Trigger, 2, is((S::TriggerHit*)nullptr), false, Sound::Event87},
        {T::Trigger, 3, is((S::TriggerInterval*)nullptr), true, Sound::Event87},
        {T::Trigger, 4, is((S::TriggerInput*)nullptr), true, Sound::Event87},
        {T::Event, 0, is((S::Event*)nullptr), false, Sound::Event87},
        {T::Event, 5, is((S::EventSound*)nullptr), true, Sound::Event87},
        {T::Event, 10, is((S::EventVisibility*)nullptr), true, Sound::Event87},
        {T::ValueSource, 0, is((S::ValueSource*)nullptr), true, Sound::Event87},
        {T::ValueSource, 9, is((S::ValueSource*)nullptr), true, Sound::Event87},
        {T::Eyes, 1, is((q::Eyes*)nullptr), true, Sound::Event87},
        {T::Joint, 0, is((q::JointRevolute*)nullptr), false, Sound::Event87},
        {T::Joint, 3, is((q::JointDistance*)nullptr), false, Sound::Event87},
        {T::Filter, 2, is((S::FilterItem*)nullptr), true, Sound::Event87},
        {T::KeyframeCamera, 0, is((q::KeyframeCamera*)nullptr), false, Sound::Event87},
        {T::Toner, 0, is((q::Toner*)nullptr), true, Sound::Event87},
        {T::Magnet, 0, is((q::Magnet*)nullptr), false, Sound::Event87},
        {T::BlowVacuum, 0, is((q::BlowVacuum*)nullptr), false, Sound::Event87},
        {T::ObjectEmitter, 0, is((q::ObjectEmitter*)nullptr), false, Sound::Event87},
        {T::GravityChanger, 0, is((q::GravityChanger*)nullptr), false, Sound::Event87},
        {T::TimeScape, 0, is((q::TimeScape*)nullptr), false, Sound::Event87},
        {T::LabelObject, 0, is((q::LabelObject*)nullptr), true, Sound::Event87},
        {T::ForceObject, 0, is((q::ForceObject*)nullptr), false, Sound::Event87},
        {T::LinkerObject, 0, is((q::LinkerObject*)nullptr), false, Sound::Event87},
    };
    // The cases run in one scene and build on each other: the object made by one case is still
    // selected, with its move uncommitted, when the next one starts.
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.type) + "/" + std::to_string(c.kind);
        const size_t sounds = soundStarts();
        const int32_t snapshots = controller->undoSnapshotsPushed();
        // Has to be sampled before the creation, which replaces the selection and leaves a pending
        // edit of its own.
        const bool earlierPending = controller->selection().hasUncommittedMove();
        const std::vector<q::GameObject*> made = create(c.type, c.kind);
        // Stops the test on any other count, since front() on an empty vector is undefined.
        ASSERT_EQ(made.size(), 1u) << name;
        q::GameObject* object = made.front();
        EXPECT_EQ(object->typeId(), c.type) << name;
        EXPECT_TRUE(c.isClass(object)) << name;
        // For these four types the kind must also come through unchanged, which tells apart
        // entries that the class check might both accept.
        if (c.type == T::Trigger || c.type == T::Event || c.type == T::Joint || c.type == T::Filter) {
            EXPECT_EQ(object->kind(), c.kind) << name;
        }
        if (c.onActiveLayer) {
            EXPECT_EQ(object->layer(), kLayer) << name;
        } else if (c.type != T::Background) {
            EXPECT_EQ(object->layer(), 0) << name;
        }
        // The whole member list is compared, so this also fails if the previous case's object is
        // still selected.
        EXPECT_EQ(controller->selection().members(), std::vector<q::GameObject*>{object}) << name;
        EXPECT_EQ(controller->pickMode(), 1) << name;
        // The object made is an edit waiting for the end of the drag that places it; making the next
        // one records the one before.
        EXPECT_EQ(controller->undoSnapshotsPushed(), snapshots + (earlierPending ? 1 : 0)) << name;
        EXPECT_TRUE(controller->selection().hasUncommittedMove()) << name;
        // The starts are counted, not identified: Event87 and Feedback both expect exactly one,
        // None expects zero.
        const size_t played = soundStarts() - sounds;
        EXPECT_EQ(played, c.sound == Sound::None ? 0u : 1u) << name;
    }
}

// The kinds sit just outside their ranges, such as 12 for items and -1 below them. Event kind 9 is
// different: it is refused although kind 10 beside it makes an object.
TEST_F(EditorCreateGlTest, EntriesOutsideTheListsMakeNothing) {
    ASSERT_NE(start(), nullptr);
    const struct Case {
        int32_t type;
        int32_t kind;
        const char* why;
    } cases[] = {
        {T::Edge, 0, "edges are not in the catalogue"},
        {T::Base, 0, "plain objects are not either"},
        {T::PropertyLine, 0, "lines come from links"},
        {T::GroupIcon, 1, "saved groups wait for the favourites"},
        {T::Laser, 0, "lasers come with their obstacles"},
        {37, 0, "beyond the last type"},
        {-1, 0, "no type"},
        {T::Item, 12, "item kind beyond 11"},
        {T::Item, -1, "negative item kind"},
        {T::Trigger, 5, "trigger kind beyond 4"},
        {T::Event, 9, "event kind 9"},
        {T::Event, 11, "event kind beyond 10"},
        {T::ValueSource, 10, "value source kind beyond 9"},
        {T::Joint, 4, "joint kind beyond 3"},
        {T::Filter, 3, "filter kind beyond 2"},
        {T::Background, 999, "no such graphic in the time of day"},
        {T::ParticleEffect, 999, "no such effect"},
    };
    // Taken once for the whole table, since no case may add anything; a single stray object would
    // fail the case that made it and those after it.
    const size_t objects = world->m_allObjects.size();
    for (const Case& c : cases) {
        controller->selection().deselectAll();
        const size_t sounds = soundStarts();
        EXPECT_TRUE(create(c.type, c.kind).empty()) << c.why;
        // Compared as well as the level list, so an object that was built but never placed in the
        // level is noticed too.
        EXPECT_EQ(world->m_allObjects.size(), objects) << c.why;
        EXPECT_EQ(soundStarts(), sounds) << c.why;
    }
}

// The expected x is the view's x scaled by the layer's parallax, divided by 64 to get world units,
// plus 7.5. With a view x of 640 that is 17.5 at parallax 1 and 12.5 at parallax 0.5.
TEST_F(EditorCreateGlTest, ObjectsAppearBesideTheViewInTheActiveLayer) {
    ASSERT_NE(start(), nullptr);
    constexpr int32_t kLayer = 3;
    world->layerRecord(kLayer).factor = b2Vec2(0.5f, 1.0f);
    world->layerRecord(kLayer).index = 3;
    // Target and current get the same point, so the camera has no distance left to travel when the
    // frame runs and the view is read.
    controller->camera().target = controller->camera().current = engine::Point(640.0f, 0.0f);
    run(1);
    const float viewX = controller->viewPosition().position.x;
    // At a view x of 0 both parallax values would give 7.5 and the two cases could not be told
    // apart.
    ASSERT_GT(viewX, 0.0f);

    const struct Case {
        bool backgroundLayer;
        float parallax;
    } cases[] = {{false, 1.0f}, {true, 0.5f}};
    for (const Case& c : cases) {
        // The activated layer stays active for the rest of the loop, so the case without a
        // background layer has to come first.
        if (c.backgroundLayer) {
            ASSERT_TRUE(activateLayerValue(kLayer));
        }
        // A label serves here because it is one of the types that take the active layer.
        const std::vector<q::GameObject*> made = create(T::LabelObject, 0);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(made[0]->position().x, viewX * c.parallax / 64.0f + 7.5f, 1e-3) << c.parallax;
        // The camera's y is 0 and the layer's y factor is 1, so the height is 5 in both cases.
        EXPECT_NEAR(made[0]->position().y, 5.0f, 1e-3) << c.parallax;
    }
}

TEST_F(EditorCreateGlTest, LaserObstaclesCarryTheirLaserAddedBeforeThem) {
    ASSERT_NE(start(), nullptr);
    const struct Case {
        int32_t definition;
        bool enabled;
    } cases[] = {{539, false}, {540, true}};
    for (const Case& c : cases) {
        // One entry yields two objects, and their order in the list is part of what is checked:
        // index 0 must be the laser and index 1 the obstacle it is attached to.
        const std::vector<q::GameObject*> made = create(T::Obstacle, c.definition);
        ASSERT_EQ(made.size(), 2u) << c.definition;
        auto* laser = dynamic_cast<q::Laser*>(made[0]);
        auto* obstacle = dynamic_cast<q::Obstacle*>(made[1]);
        ASSERT_NE(laser, nullptr) << c.definition << ": the laser comes first";
        ASSERT_NE(obstacle, nullptr) << c.definition;
        EXPECT_EQ(laser->attachedObject, obstacle) << c.definition;
        EXPECT_EQ(laser->enabled, c.enabled) << c.definition;
        // The expected offset comes from the obstacle's own definition, so the test follows the
        // data if the value is changed there.
        const float offsetY = xmlFloatAttribute(obstacle->definition, "laserOffsetY", 0.0f);
        // A missing attribute would read as 0, and the comparisons below would then pass for a
        // laser sitting right on the obstacle's origin.
        EXPECT_GT(offsetY, 0.0f) << c.definition;
        EXPECT_FLOAT_EQ(laser->attachOffset.y, offsetY) << c.definition;
        EXPECT_NEAR(laser->position().y, obstacle->position().y + offsetY, 1e-3) << c.definition;
        // The placement position has to agree with the offset position, not with the spot where
        // the laser was before it was attached.
        EXPECT_NEAR(laser->placementPosition().y, laser->position().y, 1e-4) << c.definition;
        // The laser belongs to the creation but is left out of the selection.
        EXPECT_EQ(controller->selection().members(), std::vector<q::GameObject*>{obstacle}) << c.definition;
    }
    // Any other obstacle stands alone.
    EXPECT_EQ(create(T::Obstacle, 2).size(), 1u);
}

TEST_F(EditorCreateGlTest, APortalEntryMakesALinkedPairOneAboveTheOther) {
    ASSERT_NE(start(), nullptr);
    const size_t sounds = soundStarts();
    const std::vector<q::GameObject*> made = create(T::Portal, 0);
    ASSERT_EQ(made.size(), 2u);
    auto* first = dynamic_cast<q::Portal*>(made[0]);
    auto* second = dynamic_cast<q::Portal*>(made[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The link is checked from both ends, as each portal holds its own pointer to the other.
    EXPECT_EQ(first->linkedPortal, second);
    EXPECT_EQ(second->linkedPortal, first);
    EXPECT_NEAR(first->position().y, 5.0f, 1e-3);
    // Three units above the first, which sits at the usual spawn height of 5.
    EXPECT_NEAR(second->position().y, 8.0f, 1e-3);
    EXPECT_NEAR(second->position().x, first->position().x, 1e-3);
    // The remainder folds the difference into the range from -pi to pi, so a half turn stored as
    // -pi passes as well: -pi - pi is -2 pi, which folds to 0.
    EXPECT_NEAR(std::remainder(first->angle() - std::numbers::pi_v<float>, 2.0f * std::numbers::pi_v<float>),
                0.0f, 1e-3);
    EXPECT_NEAR(second->angle(), 0.0f, 1e-3);
    // Membership is asked for each portal separately, so the order in which they were selected
    // does not matter.
    EXPECT_TRUE(controller->selection().isSelected(first));
    EXPECT_TRUE(controller->selection().isSelected(second));
    EXPECT_EQ(soundStarts(), sounds) << "portals are made silently";
}

TEST_F(EditorCreateGlTest, CreatingReplacesTheSelectionAndMovesTheTutorialOnFromItsCatalogueStep) {
    ASSERT_NE(start(), nullptr);
    EditorTutorialState* tutorial = controller->tutorial();
    ASSERT_NE(tutorial, nullptr);
    // Made before the tutorial starts, to show that a creation does not start it; the label is
    // also the selection that the magnet must replace later.
    const std::vector<q::GameObject*> first = create(T::LabelObject, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(tutorial->step(), 0) << "the tutorial is not running";

    tutorial->start();
    // Finishing action 1 brings the tutorial to step 2, the step that a creation from the
    // catalogue completes.
    tutorial->actionDone(1);
    ASSERT_EQ(tutorial->step(), 2);
    const std::vector<q::GameObject*> second = create(T::Magnet, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(tutorial->step(), 3);
    // Equality with the new list means the label made earlier is no longer selected.
    EXPECT_EQ(controller->selection().members(), second);
    // The same entry once more, now at step 3: a creation counts as the action of step 2, and an
    // action of an earlier step changes nothing.
    create(T::Magnet, 0);
    EXPECT_EQ(tutorial->step(), 3) << "only the catalogue step moves on";
}

} // namespace
