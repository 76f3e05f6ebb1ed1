/*
 * Collects the ids of the editable properties an object offers, judged by its type, its kind and
 * its current state. applicablePropertyIds bundles the caller's set, the object, the facts and the
 * includeAll switch into one Rules value, adds the ids shared by physical objects and then runs
 * the rules of the object's type. Rules only insert into the set and do not read it back, so their
 * order does not change the result and an id named by two rules appears once. The facts come from
 * one source shared by all calls, so the answers depend on what setPropertyFacts installed last.
 */
#include "game/objects/applicable/ApplicableProperties.h"

#include "game/objects/core/GameObject.h"

#include <initializer_list>

namespace q {

namespace {

// Returns a reference to the pointer itself, so setPropertyFacts can assign through it. The
// function-local static exists from the first use on, whichever file asks first.
const PropertyFacts*& installedFacts() {
    static const PropertyFacts* facts = nullptr;
    return facts;
}

// The rules of one call: the object, the facts about it and the includeAll switch.
struct Rules {
    // The caller's set, held by reference: the rule methods are const and can still insert,
    // because const on Rules does not reach through the reference.
    std::set<int32_t>& ids;
    const GameObject& object;
    const PropertyFacts& facts;
    bool all;

    void add(std::initializer_list<int32_t> list) const { ids.insert(list); }
    // Both ends are included: addRange(73, 81) inserts nine ids.
    void addRange(int32_t first, int32_t last) const {
        for (int32_t id = first; id <= last; ++id) {
            ids.insert(id);
        }
    }
    float value(int32_t id) const { return facts.value(object, id); }
    // Any value other than zero counts as on, negative ones included.
    bool on(int32_t id) const { return value(id) != 0.0f; }
    bool driven(int32_t id) const { return facts.driven(object, id); }
    // Switched on, driven by a value source, or everything asked for.
    bool onOrDriven(int32_t id) const { return all || on(id) || driven(id); }

    void physical() const;
    void obstacle() const;
    void filler() const;
    void joint() const;
    void trigger() const;
    void event() const;
    void filter() const;
    void valueSource() const;
};

// Decides who gets the ids of Rules::physical. A trigger qualifies only as an area (kind 0) or a
// button (kind 1); the other trigger kinds have no such ids.
bool isPhysical(int32_t type, int32_t kind) {
    switch (type) {
    case ObjectType::Item:
    case ObjectType::Obstacle:
    case ObjectType::Portal:
    case ObjectType::GravityChanger:
    case ObjectType::TimeScape:
        return true;
    case ObjectType::Trigger:
        return kind == 0 || kind == 1;
    default:
        return false;
    }
}

// Adds the ids shared by the physical types, then narrows them in two ways: area triggers skip the
// blocks guarded by !area, and the motion ids need an object that moves.
void Rules::physical() const {
    const int32_t type = object.typeId();
    const bool area = type == ObjectType::Trigger && object.kind() == 0;
    // A value source on property 0 counts as moving even while the body is not dynamic, so such an
    // object still offers 82 and 107 to 109.
    const bool moving = all || object.isDynamic() || driven(0);
    add({0});
    if (!area) {
        add({100, 105, 106});
    }
    if (moving) {
        add({82, 107, 108, 109});
    }
    if (type == ObjectType::Obstacle) {
        add({215, 217, 237});
        // 237 itself is offered in either state, so it can be switched on again; only the ids that
        // depend on it come and go. 215 and 216 below work the same way.
        if (all || on(237)) {
            add({269, 270, 352});
        }
        if (all || on(215)) {
            add({216});
        }
    }
    if (type == ObjectType::GravityChanger) {
        add({206});
    }
    if (!area) {
        add({2, 3, 177});
        // The sensor test comes first: a sensor's motion settings apply only while property 3 is
        // driven.
        const bool sensor = (object.flags() & ObjectFlag::Sensor) != 0;
        // With includeAll off, a dynamic sensor whose property 3 is undriven stops at 2, 3 and
        // 177. Once 3 is driven it also gets 4, 83, 5 and 6, and a sensor that is not moving gets
        // only 5 and 6 of these.
        if (all || !sensor || driven(3)) {
            if (moving) {
                add({4, 83});
            }
            add({5, 6});
        }
    }
}

// Picks the ids by the number of the obstacle's definition. includeAll widens the value-dependent
// ids within a branch but does not open the branch of another definition. An unlisted number, or
// -1 for no definition, leaves 150 and possibly 186.
void Rules::obstacle() const {
    add({150});
    const int32_t id = facts.obstacleDefinitionId(object);
    // Read up front because two branches below use it. For definition 101, a value of 1 in 112
    // adds 115 and 120; a value of 2 adds those and 160 as well.
    const bool modeSet = all || value(112) != 0.0f;
    if (id == 99) {
        add({103, 104});
    } else if (id == 101 || id == 102 || id == 103 || id == 106 || id == 107) {
        add({112, 113, 114, 116, 117, 118, 119, 129, 152, 172});
        if (id == 101 || id == 103 || id == 107) {
            add({153});
        }
        if (modeSet) {
            add({115, 120});
        }
        if (all || value(112) == 2.0f) {
            add({160});
        }
    } else if (id == 31) {
        add({129, 172});
    } else if (id == 539 || id == 540) {
        add({211, 218});
        if (id == 540) {
            add({210});
        } else {
            add({112, 118, 119, 129, 152, 172, 212, 214});
            if (modeSet) {
                add({115, 120});
            }
        }
    }
    // Stands after the chain, so the flag counts for every obstacle whatever its definition.
    if (all || (facts.obstacleFlags(object) & 0x2) != 0) {
        add({186});
    }
}

// 155 chooses between two sets: zero offers 149, anything else 156 and 157. The callers add 155
// themselves, so the switch stays available in both states.
void Rules::filler() const {
    if (all) {
        add({149, 156, 157});
    } else if (on(155)) {
        add({156, 157});
    } else {
        add({149});
    }
}

void Rules::joint() const {
    add({52, 53, 54, 61, 102});
    // 62 is offered until both ends of the joint are set. Without an installed source the joint
    // counts as unconnected, so 62 is offered then too.
    if (all || !facts.jointConnected(object)) {
        add({62});
    }
    switch (object.kind()) {
    case 0: // revolute: P55 switches the motor, P58 the limit
        add({55, 58});
        // A driven switch keeps its settings on offer even while it reads 0, since the value
        // source may turn it on later. The limit and the prismatic pair follow the same rule.
        if (onOrDriven(55)) {
            add({56, 57});
        }
        if (onOrDriven(58)) {
            add({59, 60});
        }
        break;
    case 1: // weld
        add({63, 64});
        break;
    case 2: // prismatic: P67 switches the motor, P70 the limit
        add({67, 70});
        if (onOrDriven(67)) {
            add({68, 69});
        }
        if (onOrDriven(70)) {
            add({71, 72});
        }
        break;
    case 3: // distance
        add({65, 66});
        break;
    default:
        break;
    }
}

void Rules::trigger() const {
    add({7, 349});
    switch (object.kind()) {
    case 0: // area
        add({8, 37, 38, 40, 121});
        // For an area that is dynamic, physical() has already inserted 82, and the set absorbs the
        // repeat. The test here does not ask whether property 0 is driven, so 39 depends on the
        // body or includeAll.
        if (all || object.isDynamic()) {
            add({39, 82});
        }
        break;
    case 1: // button
        add({41, 129});
        break;
    case 2: // hit
        addRange(73, 81);
        add({122});
        break;
    case 3: // interval
        add({93, 94, 95, 97, 99});
        if (all || on(95)) {
            add({96});
        }
        break;
    case 4: // input
        addRange(355, 358);
        break;
    default:
        break;
    }
}

void Rules::event() const {
    add({7, 11, 30, 349});
    switch (object.kind()) {
    case 0: // dynamic
        add({9, 10, 101});
        break;
    case 1: // scaler
        add({26, 27, 28, 101});
        break;
    case 2: // enabler
        add({50, 51, 101});
        break;
    case 3: { // camera: the sub-settings of the chosen mode only
        add({84});
        // Compared exactly, without rounding. Every value except 3 and 2 lands in the last branch,
        // including the 0 read when no source is installed.
        const float mode = value(84);
        if (mode == 3.0f) {
            add({111});
        } else if (mode == 2.0f) {
            add({178, 179, 180});
        } else {
            add({98});
        }
        break;
    }
    case 4: // set value
        add({85, 86, 87});
        break;
    case 5: { // sound
        add({126, 127, 128, 162, 187});
        if (all || on(162)) {
            add({161});
        }
        // Three parameters have ids (163 to 171); a sound with more offers its first three.
        const std::vector<PropertyFacts::SoundParameter> parameters = facts.soundParameters(object);
        // Each parameter owns three ids, at 163, 166 and 169 plus its index. For example, two
        // parameters, the first with seek and the second with velocity, give 163, 166, 164 and
        // 170. The bound of 3 keeps one group from running into the next.
        for (int32_t n = 0; n < 3 && n < static_cast<int32_t>(parameters.size()); ++n) {
            add({163 + n});
            if (parameters[static_cast<size_t>(n)].seek) {
                add({166 + n});
            }
            if (parameters[static_cast<size_t>(n)].velocity) {
                add({169 + n});
            }
        }
        break;
    }
    case 6: // mover
        add({101, 130, 131, 132, 133, 213});
        break;
    case 7: // rotator
        add({101, 134, 135, 136, 137});
        break;
    case 8: { // game logic
        add({151});
        // Only the actions 4 and 8 bring a further id; any other value leaves 151 alone.
        const float action = value(151);
        if (action == 4.0f) {
            add({176});
        } else if (action == 8.0f) {
            add({207});
        }
        break;
    }
    case 10: // visibility
        add({101, 290, 291});
        break;
    default:
        break;
    }
}

void Rules::filter() const {
    add({7, 349});
    switch (object.kind()) {
    case 0: // compare
        addRange(88, 92);
        break;
    case 1: // delay
        add({11, 123});
        break;
    case 2: // item
        add({91, 92, 124, 125, 306});
        break;
    default:
        break;
    }
}

void Rules::valueSource() const {
    add({20, 349});
    switch (object.kind()) {
    case 0: // curve
        add({7, 12, 13, 14, 15, 16, 17, 18, 19, 29, 209});
        break;
    case 1: // random: P24 on and undriven gives the interval, otherwise the range
        add({21, 22, 23, 24});
        // The current value of 24 settles the choice only while nothing drives it. With includeAll
        // off, 24 at 1 and undriven gives 11; at 0, or driven, it gives 25.
        if (all || !on(24) || driven(24)) {
            add({25});
        } else {
            add({11});
        }
        break;
    case 2: // variable
        add({31, 32, 251});
        // Two nested choices: 32 opens 33, and 33 then selects what follows. With includeAll off
        // and nothing driven, 32 at 1 and 33 at 0 add 33, 34 and 36, while 33 at 1 adds 33 and 35.
        if (onOrDriven(32)) {
            add({33});
            if (all || value(33) == 1.0f || driven(33)) {
                add({35});
            } else {
                add({34, 36});
            }
        }
        break;
    case 3: { // distance
        add({139, 142, 143});
        const float mode = value(143);
        // Mode 2 needs both ids, modes 1 and 4 only 140, and other modes neither. A driven mode
        // can become 2 at any time, so it gets both.
        if (all || mode == 2.0f || driven(143)) {
            add({140, 141});
        } else if (mode == 1.0f || mode == 4.0f) {
            add({140});
        }
        break;
    }
    case 4: // operation
        add({144, 145, 146});
        break;
    case 5: // object info
        add({336, 337});
        break;
    case 6: // angle
        add({338, 339, 340, 351, 374});
        // The inverse of the other switches: 350 is offered while 338 is zero.
        if (all || !on(338)) {
            add({350});
        }
        break;
    case 7: // delay
        add({344, 345});
        break;
    case 8: // function
        add({341, 342});
        break;
    case 9: // toggle
        add({343});
        break;
    default:
        break;
    }
}

} // namespace

// Stores the pointer without copying, so the source must outlive its use here or be replaced
// first. Null brings back the default answers of PropertyFacts.
void setPropertyFacts(const PropertyFacts* facts) {
    installedFacts() = facts;
}

// A null object leaves the set as it was.
void applicablePropertyIds(std::set<int32_t>& ids, const GameObject* object, bool includeAll) {
    if (!object) {
        return;
    }
    // Static because Rules keeps a reference to it; the base class's own answers serve as the
    // fallback, so the rules need no null checks.
    static const PropertyFacts none;
    const PropertyFacts* installed = installedFacts();
    const Rules rules{ids, *object, installed ? *installed : none, includeAll};
    const int32_t type = object->typeId();

    if (isPhysical(type, object->kind())) {
        rules.physical();
    }
    if (type == ObjectType::TimeScape) {
        rules.add({387});
    } else if (type == ObjectType::Avatar) {
        // An avatar is not among the physical types, so its 0 has to be added here.
        rules.add({0, 262, 263});
    } else if (type == ObjectType::Checkpoint && rules.facts.levelMode(*object) == GameMode::Coop) {
        rules.add({407});
    } else if (type == ObjectType::MultiplayerStart) {
        rules.add({407});
    }

    // Types without a case, such as Item, Avatar and Checkpoint, are finished at this point and
    // take the default.
    switch (type) {
    case ObjectType::Obstacle:
        rules.obstacle();
        break;
    case ObjectType::Background:
        rules.add({292});
        if (includeAll || rules.facts.backgroundHasOpacity(*object)) {
            rules.add({1});
        }
        if (includeAll || rules.facts.backgroundHasChildren(*object)) {
            rules.add({148});
        }
        break;
    case ObjectType::ParticleEffect:
        rules.add({188});
        break;
    case ObjectType::BlackFiller:
        rules.add({1, 147, 155, 158, 159, 399});
        rules.filler();
        break;
    case ObjectType::LabelObject:
        rules.add({1, 147, 155, 158, 159, 388, 389, 390, 391, 392, 399});
        rules.filler();
        break;
    case ObjectType::Toner:
        rules.add({1, 7, 147, 155, 158, 159, 219});
        rules.filler();
        break;
    case ObjectType::Eyes:
        rules.addRange(42, 49);
        rules.add({154});
        break;
    case ObjectType::Joint:
        rules.joint();
        break;
    case ObjectType::Portal:
        rules.add({110, 138});
        break;
    case ObjectType::Magnet:
        rules.add({173, 174, 175, 189, 202});
        break;
    case ObjectType::BlowVacuum:
        rules.addRange(181, 185);
        rules.add({264});
        break;
    case ObjectType::ObjectEmitter:
        rules.addRange(190, 201);
        rules.add({203, 204, 205, 208});
        break;
    case ObjectType::ForceObject:
        rules.add({393, 396});
        // The two kinds of force exclude each other, even with includeAll: an angular one ends
        // with 393, 395 and 396, any other with 393, 394, 396, 397 and 398.
        if (rules.facts.isAngularForce(*object)) {
            rules.add({395});
        } else {
            rules.add({394, 397, 398});
        }
        break;
    case ObjectType::LinkerObject:
        rules.add({400, 401, 402, 408});
        break;
    case ObjectType::Trigger:
        rules.trigger();
        break;
    case ObjectType::Event:
        rules.event();
        break;
    case ObjectType::ValueSource:
        rules.valueSource();
        break;
    case ObjectType::Filter:
        rules.filter();
        break;
    default:
        break;
    }
}

} // namespace q
