// The properties of the object emitter, the obstacle's impact sound, the area forces (magnets and
// blow vacuums), gravity changers, particle effects, force objects, linkers, portals and time
// scapes.
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/LogicDefaults.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/World.h"
#include "game/world/sim/PropertyBindings.h"

#include <array>

namespace q {

namespace {

// Asked of a value source's targets on every push (see objectAs).
template <typename T> bool forceRowOwns(const GameObject& object) {
    // The pointer handed to objectAs is not const, hence the const_cast; the result is only
    // compared with null, so nothing in the object changes here. Null means the object is not a T.
    // Every row in the two tables below names this test in its owns field, for the same class that
    // its other functions cast to.
    return objectAs<T>(const_cast<GameObject*>(&object)) != nullptr;
}

// The static_cast makes no check of its own: the object must already be known to be a T, or the
// behaviour is undefined. The rows keep to this by casting to the very class their owns field
// tests. A new row must name one class throughout, since a mismatch would still compile.
template <typename T> const T& forceRowAs(const GameObject& object) {
    return static_cast<const T&>(object);
}

// Overload for objects that may be changed, picked when the argument is not const. It returns the
// object itself and not a copy, so an assignment through the result, as in most write functions
// below, changes the live object. The precondition is the same as for the const form.
template <typename T> T& forceRowAs(GameObject& object) {
    return static_cast<T&>(object);
}

// Value rows carry every property as a float, switches too. Reading gives exactly 1 or 0, while
// the write functions compare with 0 and so take any other number as on. Writing 0.5 to row 208,
// for example, stores true, and the next read gives 1.
float forceRowFlag(bool on) {
    return on ? 1.0f : 0.0f;
}

// ---- The object emitter ----

void forceRowSetAreaHeight(GameObject& object, float height) {
    auto& emitter = forceRowAs<ObjectEmitter>(object);
    emitter.areaHeight = height;
    // The new height is already stored at this point, so the refresh works with the new value in
    // place. An emitter without an area node only keeps the number, as there is nothing to
    // refresh. This step is why row 200 has a named write function where the launch speed rows get
    // by with a plain assignment.
    if (emitter.hasAreaNode()) {
        emitter.refreshAreaNode();
    }
}

// Lists the current link for row 195. The links signature fills a vector, but this link is a
// single object, so one call adds one entry or none. Entries already in the vector stay, and a
// null pointer is not added, so readers need no null test for what comes from here.
void forceRowEmitterLinked(const GameObject& owner, std::vector<GameObject*>& out) {
    if (GameObject* linked = forceRowAs<ObjectEmitter>(owner).linkedObject()) {
        out.push_back(linked);
    }
}

// Does the same for the template of row 196: one entry when the emitter has a template, nothing
// when it has none.
void forceRowEmitterTemplate(const GameObject& owner, std::vector<GameObject*>& out) {
    if (GameObject* object = forceRowAs<ObjectEmitter>(owner).templateObject()) {
        out.push_back(object);
    }
}

// ---- The obstacle's impact sound ----

// While the level is edited (not test played), the chosen sound at the first selected object, in
// that object's world, as loud as that object is large. A kind the sounds do not know plays nothing.
void forceRowPreviewImpactSound(const PropertyMembers& members, float kind) {
    // The tests run from left to right: an empty selection is caught before front() is called, and
    // a null first member before it is asked for its world. Both cases give a null world, as does
    // an object that is in no world, so the single test below covers all three.
    World* world = members.empty() || !members.front() ? nullptr : members.front()->world();
    // The world is tested first because isEditing is to be asked only of a world that exists.
    // Returning here affects the sound alone; this function does not touch the property.
    if (!world || !isEditing(world)) {
        return;
    }
    // This dereference relies on the return above: a world was found, so the selection has a first
    // member and it is not null. Only this member is used, so changing twenty obstacles at once
    // gives one sound and not twenty.
    const GameObject& first = *members.front();
    const Position at = first.position();
    // The kind goes through the same truncatedInt as in the write function of row 150, so the same
    // input gives the sound the same number that is stored in materialType. The radius is passed
    // as the measure of loudness.
    world->m_impacts.playFeedbackSound(SignalSystem::truncatedInt(kind), at.x, at.y, first.boundingRadius());
}

// ---- Magnets and blow vacuums ----

// The effect shows exactly when the flag is set, whether the vacuum blows or not; its next switch
// brings the emission back to blowing and showing.
void forceRowSetVacuumEffect(GameObject& object, float on) {
    auto& vacuum = forceRowAs<BlowVacuum>(object);
    vacuum.setEffectVisible(on != 0.0f);
    // A vacuum may have no effect object. The visible flag was stored on the vacuum above, so the
    // setting is kept in that case too, and only the immediate change of emission is left out.
    if (ParticleEffect* effect = vacuum.effect()) {
        effect->setEmitting(on != 0.0f);
    }
}

// Write function of row 182. The strength has to be stored before tuneEffect runs, so that the
// call finds the new value on the vacuum. Assigning blowStrength alone would leave that step out;
// row 183, the height, is a plain assignment and has no such step.
void forceRowSetVacuumStrength(GameObject& object, float strength) {
    auto& vacuum = forceRowAs<BlowVacuum>(object);
    vacuum.blowStrength = strength;
    vacuum.tuneEffect();
}

// ---- Portals ----

// A kind the portals do not know is the cube, for this portal and its partner.
void forceRowSetPortalKind(GameObject& object, float kind) {
    const int32_t n = SignalSystem::truncatedInt(kind);
    // Kinds 0, 1 and 2 pass unchanged and any other number becomes 1, so both 3 and -1 end up as
    // 1. Row 138 sets no lowest or highest, so the range is enforced here. A new portal kind needs
    // this test widened, or it would be turned into 1.
    forceRowAs<Portal>(object).setKind(n >= 0 && n <= 2 ? n : 1);
}

// ---- Linkers ----

template <int32_t End> void forceRowLinkerEnd(const GameObject& owner, std::vector<GameObject*>& out) {
    // The end is a template argument because the links signature has no room for an end number.
    // Rows 401 and 402 use the instances for 0 and 1. An end with no object adds nothing, so the
    // list holds one entry at most from each call.
    if (GameObject* object = forceRowAs<LinkerObject>(owner).linkedObject(End)) {
        out.push_back(object);
    }
}

// The unnamed integer belongs to the add signature and is not used. The picked object goes
// straight to the linker's setter, the same one that the remove functions of rows 401 and 402 call
// with null, so linking and unlinking take one path.
template <int32_t End> void forceRowSetLinkerEnd(GameObject& owner, GameObject* picked, int32_t) {
    forceRowAs<LinkerObject>(owner).setLinkedObject(End, picked);
}

// Stands in as the highest value for rows that only need a lower bound. It is below the int32_t
// limit of 2,147,483,647, so a value within the bounds of rows 197, 198 and 201 still fits after
// truncation. A much larger number, such as 1.0e10, would lose that property.
constexpr float kForceRowNoUpperBound = 1.0e9f;

// Each row ties a property id to an owner test, a read and a write function, and optional extras;
// a field left out keeps the default of ValuePropertyRow. Designated initialisers must follow the
// order in which the struct declares its fields. The array size is written by hand: a row added
// without raising 31 does not compile, while a size set too high leaves default rows at the end.
const std::array<ValuePropertyRow, 31> kForceValueRows = {{
    // The object emitter.
    {.id = 190,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<ObjectEmitter>(o).emitterOn); },
     .write =
         [](GameObject& o, float on) {
             // The cast makes the compiler look up setEnabled in SignalDispatcher, so a function
             // of the same name in ObjectEmitter would not hide it. Switching goes through this
             // call and does not assign emitterOn, although the read function above takes its
             // answer from that field.
             static_cast<SignalSystem::SignalDispatcher&>(forceRowAs<ObjectEmitter>(o))
                 .setEnabled(on != 0.0f);
         },
     .kind = PropertyValueKind::Flag},
    {.id = 191,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).launchSpeed; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).launchSpeed = v; }},
    {.id = 192,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).launchSpeedVariation; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).launchSpeedVariation = v; }},
    {.id = 193,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).launchSpin; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).launchSpin = v; }},
    {.id = 194,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).launchSpinVariation; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).launchSpinVariation = v; }},
    // Ticks; a negative interval would emit on every tick.
    {.id = 197,
     .owns = forceRowOwns<ObjectEmitter>,
     .read =
         [](const GameObject& o) { return static_cast<float>(forceRowAs<ObjectEmitter>(o).intervalBase); },
     .write = [](GameObject& o,
                 float v) { forceRowAs<ObjectEmitter>(o).intervalBase = SignalSystem::truncatedInt(v); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = kForceRowNoUpperBound},
    // The random extra ticks: drawn from 0 to the variation, so never below 0.
    {.id = 198,
     .owns = forceRowOwns<ObjectEmitter>,
     .read =
         [](const GameObject& o) { return static_cast<float>(forceRowAs<ObjectEmitter>(o).intervalRandom); },
     .write = [](GameObject& o,
                 float v) { forceRowAs<ObjectEmitter>(o).intervalRandom = SignalSystem::truncatedInt(v); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = kForceRowNoUpperBound},
    {.id = 200,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).areaHeight; },
     .write = forceRowSetAreaHeight,
     .lowest = 0.0f,
     .highest = kForceRowNoUpperBound},
    // The ring of kept sets has at least one slot.
    {.id = 201,
     .owns = forceRowOwns<ObjectEmitter>,
     .read =
         [](const GameObject& o) { return static_cast<float>(forceRowAs<ObjectEmitter>(o).instanceCount()); },
     .write = [](GameObject& o,
                 float v) { forceRowAs<ObjectEmitter>(o).setInstanceCount(SignalSystem::truncatedInt(v)); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 1.0f,
     .highest = kForceRowNoUpperBound},
    {.id = 203,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).spreadAngle; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).spreadAngle = v; }},
    {.id = 204,
     .owns = forceRowOwns<ObjectEmitter>,
     .read = [](const GameObject& o) { return forceRowAs<ObjectEmitter>(o).scaleVariation; },
     .write = [](GameObject& o, float v) { forceRowAs<ObjectEmitter>(o).scaleVariation = v; }},
    {.id = 208,
     .owns = forceRowOwns<ObjectEmitter>,
     .read =
         [](const GameObject& o) { return forceRowFlag(forceRowAs<ObjectEmitter>(o).copyTemplateSettings); },
     .write = [](GameObject& o, float on) { forceRowAs<ObjectEmitter>(o).copyTemplateSettings = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    // The obstacle's impact sound, saved in a byte.
    {.id = 150,
     .owns = forceRowOwns<Obstacle>,
     .read = [](const GameObject& o) { return static_cast<float>(forceRowAs<Obstacle>(o).materialType); },
     .write = [](GameObject& o,
                 float v) { forceRowAs<Obstacle>(o).materialType = SignalSystem::truncatedInt(v); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = 255.0f,
     .afterApply = forceRowPreviewImpactSound},
    // Magnets.
    {.id = 173,
     .owns = forceRowOwns<Magnet>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<Magnet>(o).enabled()); },
     .write = [](GameObject& o, float on) { forceRowAs<Magnet>(o).setEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 174,
     .owns = forceRowOwns<Magnet>,
     .read = [](const GameObject& o) { return forceRowAs<Magnet>(o).strength; },
     .write = [](GameObject& o, float v) { forceRowAs<Magnet>(o).strength = v; }},
    {.id = 175,
     .owns = forceRowOwns<Magnet>,
     .read = [](const GameObject& o) { return forceRowAs<Magnet>(o).radius; },
     .write = [](GameObject& o, float v) { forceRowAs<Magnet>(o).radius = v; },
     .lowest = 0.0f,
     .highest = kForceRowNoUpperBound},
    {.id = 202,
     .owns = forceRowOwns<Magnet>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<Magnet>(o).showEffect()); },
     .write = [](GameObject& o, float on) { forceRowAs<Magnet>(o).setShowEffect(on != 0.0f); },
     .kind = PropertyValueKind::Flag,
     .variant = PropertyVariant::ChangeOnly},
    // Blow vacuums.
    {.id = 181,
     .owns = forceRowOwns<BlowVacuum>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<BlowVacuum>(o).blowing()); },
     .write = [](GameObject& o, float on) { forceRowAs<BlowVacuum>(o).setEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 182,
     .owns = forceRowOwns<BlowVacuum>,
     .read = [](const GameObject& o) { return forceRowAs<BlowVacuum>(o).blowStrength; },
     .write = forceRowSetVacuumStrength},
    {.id = 183,
     .owns = forceRowOwns<BlowVacuum>,
     .read = [](const GameObject& o) { return forceRowAs<BlowVacuum>(o).blowHeight; },
     .write = [](GameObject& o, float v) { forceRowAs<BlowVacuum>(o).blowHeight = v; },
     .lowest = 0.0f,
     .highest = kForceRowNoUpperBound},
    {.id = 264,
     .owns = forceRowOwns<BlowVacuum>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<BlowVacuum>(o).effectVisible()); },
     .write = forceRowSetVacuumEffect,
     .kind = PropertyValueKind::Flag},
    // Gravity changers: the one in force at the start while the level is edited, else the one in
    // force now.
    {.id = 206,
     .owns = forceRowOwns<GravityChanger>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<GravityChanger>(o).isEnabled()); },
     .write = [](GameObject& o, float on) { forceRowAs<GravityChanger>(o).setEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    // Force objects.
    {.id = 393,
     .owns = forceRowOwns<ForceObject>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<ForceObject>(o).enabled); },
     .write = [](GameObject& o, float on) { forceRowAs<ForceObject>(o).enabled = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    {.id = 394,
     .owns = forceRowOwns<ForceObject>,
     .read = [](const GameObject& o) { return forceRowAs<ForceObject>(o).forceStrength; },
     .write = [](GameObject& o, float v) { forceRowAs<ForceObject>(o).forceStrength = v; }},
    {.id = 397,
     .owns = forceRowOwns<ForceObject>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<ForceObject>(o).applyAtPosition); },
     .write = [](GameObject& o, float on) { forceRowAs<ForceObject>(o).applyAtPosition = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    {.id = 398,
     .owns = forceRowOwns<ForceObject>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<ForceObject>(o).fixedDirection); },
     .write = [](GameObject& o, float on) { forceRowAs<ForceObject>(o).fixedDirection = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    // Linkers.
    {.id = 400,
     .owns = forceRowOwns<LinkerObject>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<LinkerObject>(o).active); },
     .write = [](GameObject& o, float on) { forceRowAs<LinkerObject>(o).active = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    {.id = 408,
     .owns = forceRowOwns<LinkerObject>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<LinkerObject>(o).keepWorldOffset); },
     .write = [](GameObject& o, float on) { forceRowAs<LinkerObject>(o).keepWorldOffset = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    // Portals: the partner follows both.
    {.id = 110,
     .owns = forceRowOwns<Portal>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<Portal>(o).enabled); },
     .write = [](GameObject& o, float on) { forceRowAs<Portal>(o).setEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 138,
     .owns = forceRowOwns<Portal>,
     .read = [](const GameObject& o) { return static_cast<float>(forceRowAs<Portal>(o).kind); },
     .write = forceRowSetPortalKind,
     .kind = PropertyValueKind::WholeNumber},
    // Time scapes: read at the next reset.
    {.id = 387,
     .owns = forceRowOwns<TimeScape>,
     .read = [](const GameObject& o) { return forceRowFlag(forceRowAs<TimeScape>(o).stopTimeAtStart); },
     .write = [](GameObject& o, float on) { forceRowAs<TimeScape>(o).stopTimeAtStart = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
}};

// Two shapes are in use. Setter rows supply links, add and remove, and leave the change to the
// owner's own setter. Their remove functions ignore the object they are given and clear the slot
// with null, which is enough because the slot holds one object. SingleReference rows supply held
// and hold instead: one reads the reference, the other replaces it. The size, 8, must grow with
// the rows, as in the value table.
const std::array<LinkPropertyRow, 8> kForceLinkRows = {{
    // The emitter's own operations keep their lines.
    {.id = 195,
     .owns = forceRowOwns<ObjectEmitter>,
     .shape = LinkShape::Setter,
     .links = forceRowEmitterLinked,
     .add = [](GameObject& owner, GameObject* picked,
               int32_t) { forceRowAs<ObjectEmitter>(owner).setLinkedObject(picked); },
     .remove = [](GameObject& owner, GameObject*,
                  int32_t) { forceRowAs<ObjectEmitter>(owner).setLinkedObject(nullptr); }},
    {.id = 196,
     .owns = forceRowOwns<ObjectEmitter>,
     .shape = LinkShape::Setter,
     .links = forceRowEmitterTemplate,
     .add = [](GameObject& owner, GameObject* picked,
               int32_t) { forceRowAs<ObjectEmitter>(owner).setTemplate(picked, true); },
     .remove = [](GameObject& owner, GameObject*,
                  int32_t) { forceRowAs<ObjectEmitter>(owner).setTemplate(nullptr, true); }},
    // The followed objects: taken at the next reset.
    {.id = 189,
     .owns = forceRowOwns<Magnet>,
     .shape = LinkShape::SingleReference,
     .held = [](const GameObject& owner) { return forceRowAs<Magnet>(owner).linkedObject(); },
     .hold = [](GameObject& owner,
                GameObject* object) { forceRowAs<Magnet>(owner).setLinkedObject(object); }},
    {.id = 184,
     .owns = forceRowOwns<BlowVacuum>,
     .shape = LinkShape::SingleReference,
     .held = [](const GameObject& owner) { return forceRowAs<BlowVacuum>(owner).linkedObject(); },
     .hold = [](GameObject& owner,
                GameObject* object) { forceRowAs<BlowVacuum>(owner).setLinkedObject(object); }},
    {.id = 188,
     .owns = forceRowOwns<ParticleEffect>,
     .shape = LinkShape::SingleReference,
     .held = [](const GameObject& owner) { return forceRowAs<ParticleEffect>(owner).attachedObject(); },
     .hold = [](GameObject& owner,
                GameObject* object) { forceRowAs<ParticleEffect>(owner).setAttachedObject(object); }},
    // The force object's target: an avatar of a player 0-3 is tied to it in the link registry.
    {.id = 396,
     .owns = forceRowOwns<ForceObject>,
     .shape = LinkShape::SingleReference,
     .held = [](const GameObject& owner) { return forceRowAs<ForceObject>(owner).targetObject(); },
     .hold = [](GameObject& owner,
                GameObject* object) { forceRowAs<ForceObject>(owner).setTargetObject(object); }},
    // The linker's ends keep their lines and registry links themselves.
    {.id = 401,
     .owns = forceRowOwns<LinkerObject>,
     .shape = LinkShape::Setter,
     .links = forceRowLinkerEnd<0>,
     .add = forceRowSetLinkerEnd<0>,
     .remove = [](GameObject& owner, GameObject*,
                  int32_t) { forceRowAs<LinkerObject>(owner).setLinkedObject(0, nullptr); }},
    {.id = 402,
     .owns = forceRowOwns<LinkerObject>,
     .shape = LinkShape::Setter,
     .links = forceRowLinkerEnd<1>,
     .add = forceRowSetLinkerEnd<1>,
     .remove = [](GameObject& owner, GameObject*,
                  int32_t) { forceRowAs<LinkerObject>(owner).setLinkedObject(1, nullptr); }},
}};

} // namespace

// The tables and helpers above sit in an unnamed namespace, so this function is how other files
// reach them. Value rows come first and link rows second, matching the order of the family's
// fields. Both arrays have static storage, so anything that points into them stays valid until the
// program ends.
PropertyRowFamily forcePropertyRows() {
    return {kForceValueRows, kForceLinkRows};
}

} // namespace q
