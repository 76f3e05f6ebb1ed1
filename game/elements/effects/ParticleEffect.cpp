/*
 * Turns an effect definition from XML into a running particle system and keeps it in step with the
 * world, the editor and saved levels. The constructor or readRecord supplies definition and
 * placement, and createParticleSystem builds the system from them and hands it to the render
 * layer. In play, storePreviousTransform keeps the old state, step advances the new one, and
 * syncDisplay draws a blend of the two. m_system is null whenever no system could or should be
 * built, so the methods that use it check it first. Memory for the effects themselves is recycled
 * through a shared, locked list of blocks.
 */
#include "game/elements/effects/ParticleEffect.h"

#include "engine/core/base/Sanitizers.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/effects/DustParticleSystem.h"
#include "game/elements/effects/EndPipeParticleSystem.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include "services/particles/ParticleEffectRegistry.h"
#include "services/user/DeviceProfile.h"
#include "services/util/GameTables.h"
#include <algorithm>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace q {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
// One tick is 1/60 s; step advances the system by this amount whatever the real time between
// frames.
constexpr float kTick = 0.016666668f;
constexpr uint32_t kSourceAlpha = 0x0302;
constexpr uint32_t kOne = 1;

WorldRenderer* renderLayer(const World* world) {
    return world ? world->m_renderLayer : nullptr;
}

// True while the world is open in the editor and the editor is not playing it. Icons and bodies
// are made for effects only in that state.
bool editing(const World* world) {
    if (!world || !world->m_editor) {
        return false;
    }
    return !WorldServices::editorPlays();
}

bool isNamed(const XmlNode* node, const char* name) {
    return node && std::strcmp(node->name(), name) == 0;
}

std::string iconName(const XmlNode* definition) {
    return xmlTextAttributeOr(definition, "icon", "");
}

// Without a "collision" attribute the shape is named after the icon with its last four characters
// cut off: "fan.png" gives "fan". An icon name shorter than four characters gives an empty name.
std::string collisionName(const XmlNode* definition) {
    if (const char* collision = xmlTextAttribute(definition, "collision")) {
        return collision;
    }
    const std::string icon = iconName(definition);
    return icon.size() >= 4 ? icon.substr(0, icon.size() - 4) : std::string();
}

// The blocks of effects that went, for the next effects. None are kept under the address
// sanitizer, which then sees every use of an effect that went.
#ifdef QUILLOW_ADDRESS_SANITIZER
constexpr size_t kSpareEffectBlocks = 0;
#else
constexpr size_t kSpareEffectBlocks = 256;
#endif

// The blocks are raw memory with no effect living in them, and guard must be held for every access
// to the list.
struct SpareEffectBlocks {
    std::mutex guard;
    std::vector<void*> blocks;
};

// Made once and never let go, so that effects deleted at the program's exit still find it.
SpareEffectBlocks& spareEffectBlocks() {
    static auto* spare = [] {
        auto* made = new SpareEffectBlocks();
        // Room for the full number is taken at once. As operator delete adds a block only below
        // that number, its push_back never has to grow the vector and so cannot fail there.
        made->blocks.reserve(kSpareEffectBlocks);
        return made;
    }();
    return *spare;
}

} // namespace

bool ParticleEffect::keepsSpareBlocks() {
    return kSpareEffectBlocks > 0;
}

// Blocks already kept count towards the request: with 40 in the list, asking for 100 adds 60. A
// request above kSpareEffectBlocks stops at that limit.
void ParticleEffect::reserveSpareBlocks(std::size_t count) {
    SpareEffectBlocks& spare = spareEffectBlocks();
    const std::lock_guard<std::mutex> lock(spare.guard);
    while (spare.blocks.size() < std::min(count, kSpareEffectBlocks)) {
        spare.blocks.push_back(::operator new(sizeof(ParticleEffect)));
    }
}

void* ParticleEffect::operator new(std::size_t size) {
    // A derived class would inherit this operator and might ask for another size, which a kept
    // block would not fit; such requests go to the heap.
    if (size == sizeof(ParticleEffect)) {
        SpareEffectBlocks& spare = spareEffectBlocks();
        const std::lock_guard<std::mutex> lock(spare.guard);
        if (!spare.blocks.empty()) {
            void* block = spare.blocks.back();
            spare.blocks.pop_back();
            return block;
        }
    }
    return ::operator new(size);
}

void ParticleEffect::operator delete(void* block, std::size_t size) {
    if (!block) {
        return;
    }
    // Kept blocks and fresh ones both come from the global operator new, so a block can go either
    // way: into the list while there is room, or back to the heap. The size test mirrors the one
    // in operator new, so the list holds blocks of one size only.
    if (size == sizeof(ParticleEffect)) {
        SpareEffectBlocks& spare = spareEffectBlocks();
        const std::lock_guard<std::mutex> lock(spare.guard);
        if (spare.blocks.size() < kSpareEffectBlocks) {
            spare.blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

// Searches only the emitters directly under the first "background" element and returns the first
// match, or null. An emitter without an id reads as -1, so it does not match an id of 0 or more.
XmlNode* placedEffectDefinition(int32_t id) {
    XmlNode* background = firstChildElement(rootElement(&particleEffectsDocument), "background");
    for (XmlNode* emitter = firstChildElement(background); emitter; emitter = nextSiblingElement(emitter)) {
        if (xmlIntAttribute(emitter, "id", -1) == id) {
            return emitter;
        }
    }
    return nullptr;
}

ParticleEffect::ParticleEffect(World* world) : GameObject(world) {}

ParticleEffect::ParticleEffect(World* world, XmlNode* definition, const Position& position, float angle,
                               float scale, int32_t layer)
    : GameObject(world), definition(definition) {
    m_currentScale = Scale{scale, scale};
    m_zOrder = xmlIntAttribute(definition, "z", 0);
    m_layer = layer;
    m_placementPosition = position;
    m_placementAngle = angle;
    m_placementScale = m_currentScale;
    m_current = m_previous = position;
    m_currentAngle = m_previousDisplayAngle = angle;
    tickInReset = xmlIntAttribute(definition, "tickInReset", 0) != 0;
    // The build reads the definition, scale, layer, z order and current position, so it has to
    // come after all of them are set.
    createParticleSystem();
    if (editing(world)) {
        createEditorIcon();
        createBody(position, angle);
        syncNodeTransform(position, angle);
    }
}

ParticleEffect::~ParticleEffect() {
    releaseParticleSystem();
}

std::string ParticleEffect::name() const {
    return xmlTextAttributeOr(definition, "filename", "");
}

// The copy starts from the present position, angle and scale, which also become its own placement
// for later resets. It follows the same attached object, not a copy of it. The emission flag is
// copied without touching the copy's system.
GameObject* ParticleEffect::clone() const {
    auto* copy =
        new ParticleEffect(world(), definition, m_current, m_currentAngle, m_currentScale.x, m_layer);
    copy->m_flags = m_flags;
    copy->emitting = emitting;
    copy->runsInTimeStop = runsInTimeStop;
    copy->setAttachedObject(m_attached);
    return copy;
}

void ParticleEffect::releaseParticleSystem() {
    if (!m_system) {
        return;
    }
    // The render layer lets go of the system first, while the reference taken in
    // createParticleSystem still keeps it alive. Clearing the pointer afterwards makes a second
    // call harmless.
    if (WorldRenderer* renderer = renderLayer(world())) {
        renderer->removeParticleSystem(m_system);
    }
    m_system->release();
    m_system = nullptr;
}

void ParticleEffect::createParticleSystem() {
    // The old system goes before anything can fail, so every early return below leaves the effect
    // without a system rather than with an outdated one.
    releaseParticleSystem();
    if (!definition) {
        return;
    }
    // Read in place and put together in one kept string: effects are made during play, and this
    // takes nothing from the heap once the string has its room.
    const char* folder = xmlTextAttribute(rootElement(&particleEffectsDocument), "folder");
    const char* file = xmlTextAttribute(definition, "filename");
    folder = folder ? folder : "";
    file = file ? file : "";
    static thread_local std::string pathInFolder;
    auto inFolder = [&](const char* name) -> const std::string& {
        // Each call rewrites the same string, so the returned reference holds only until the next
        // call; a path needed for longer must be copied.
        pathInFolder.assign(folder).append("/").append(name);
        return pathInFolder;
    };
    // An emitter whose parent is "background" belongs to the level's scenery. It gets the larger
    // content size and may be left out on weak devices, unlike the emitters of spawned effects.
    const bool placed = isNamed(definition->parent(), "background");
    WorldRenderer* renderer = renderLayer(world());
    auto frameOf = [&](const char* name) {
        return engine::SpriteFrameCache::instance()->findFrame(inFolder(name));
    };
    engine::ParticleSystemQuad* system = nullptr;
    float contentSize = placed ? 2000.0f : 800.0f;
    const bool dust = std::strcmp(file, "custom-dust") == 0;
    if (dust || std::strcmp(file, "custom-end-pipe") == 0) {
        if (dust && isPoorPerformanceDevice()) {
            return;
        }
        engine::SpriteFrame* frame = frameOf(xmlTextAttributeOr(definition, "particlegfx", ""));
        engine::ParticleBatchNode* batch =
            frame && renderer
                ? renderer->prepareParticleBatch(frame->getTexture(), m_layer, m_zOrder, kSourceAlpha, kOne)
                : nullptr;
        // A missing frame or render layer ends up here as a null batch, and the effect then goes
        // on without a system.
        if (!batch) {
            return;
        }
        if (dust) {
            auto* made = DustParticleSystem::create();
            // A system that fails its setup needs no release here, because create has already
            // autoreleased it.
            if (!made->initDust(batch, m_currentScale.x, frame->getRect(),
                                xmlFloatAttribute(definition, "amount", 0.0f),
                                xmlFloatAttribute(definition, "speed", 0.0f),
                                xmlFloatAttribute(definition, "size", 0.0f))) {
                return;
            }
            system = made;
            contentSize = 2000.0f;
        } else {
            // The stream is always built at scale 1, whereas dust and the registry's systems take
            // the effect's own scale.
            auto* made = EndPipeParticleSystem::create();
            // A pipe whose stream cannot be set up has none; the end point lives on without it.
            if (!made->initEndPipe(batch, frame->getRect(), 1.0f)) {
                return;
            }
            system = made;
            contentSize = 800.0f;
        }
    } else {
        // On a weak device only scenery is dropped, and a definition can keep its system with a
        // non-zero "visibleEvenIfPoorDevice".
        if (isPoorPerformanceDevice() && placed &&
            xmlIntAttribute(definition, "visibleEvenIfPoorDevice", 0) == 0) {
            return;
        }
        ParticleEffectRegistry* registry = ParticleEffectRegistry::instance();
        engine::Dictionary* dictionary = registry ? registry->system(inFolder(file)) : nullptr;
        if (!dictionary) {
            return;
        }
        engine::SpriteFrame* frame = frameOf(dictionary->textForKey("textureFileName")->text());
        const uint32_t source = glBlendFactorFromValue(dictionary->textForKey("blendFuncSource")->toInt());
        // A key too long to be kept inside the string, made once.
        static const std::string blendDestinationKey = "blendFuncDestination";
        const uint32_t destination =
            glBlendFactorFromValue(dictionary->textForKey(blendDestinationKey)->toInt());
        engine::ParticleBatchNode* batch =
            frame && renderer
                ? renderer->prepareParticleBatch(frame->getTexture(), m_layer, m_zOrder, source, destination)
                : nullptr;
        if (!batch) {
            return;
        }
        int32_t count = dictionary->textForKey("maxParticles")->toInt();
        if (definition->first_attribute("maxParticles")) {
            // The definition can lower the particle count but not raise it: with 200 in the
            // dictionary, 50 gives 50 and 500 still gives 200. A negative count is refused below,
            // before the cast to unsigned would turn it into a huge one.
            count = std::min(count, xmlIntAttribute(definition, "maxParticles", count));
        }
        auto* made = engine::ParticleSystemQuad::create();
        if (!made || count < 0 ||
            !made->initWithDictionaryInBatch(dictionary, batch, frame->getRect(), m_currentScale.x,
                                             static_cast<uint32_t>(count))) {
            return;
        }
        system = made;
    }
    // The system's frame goes into its own block of the batch's quads when the render layer adds it
    // to the batch: until then it has no block, and a system written before that would write over
    // the block of the batch's first system.
    system->retain();
    system->setContentSize(engine::Size(contentSize, contentSize));
    system->setPositionType(engine::ParticleSystem::Relative);
    system->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_system = system;
    placeSystem(m_current, m_currentAngle);
    if (renderer) {
        renderer->addParticleSystem(system, m_layer, m_zOrder);
    }
}

// Converts from world units to node units: metres become points, and counter-clockwise radians
// become clockwise degrees, so an angle of 1.5708 gives a rotation of about -90.
void ParticleEffect::placeSystem(const Position& position, float angle) {
    if (!m_system) {
        return;
    }
    m_system->setPosition(engine::Point(position.x * pointsPerMetre, position.y * pointsPerMetre));
    m_system->setRotation(-angle * kDegreesPerRadian);
    if (WorldRenderer* renderer = renderLayer(world())) {
        renderer->unregisterNode(m_system);
    }
}

// Does nothing when the definition names no icon. The anchor is looked up under the same shape
// name that createBody uses for the fixtures, so the picture and the shape to click on share a
// reference point.
void ParticleEffect::createEditorIcon() {
    const std::string icon = iconName(definition);
    if (icon.empty()) {
        return;
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrameName("editor/" + icon);
    if (!sprite) {
        return;
    }
    sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(collisionName(definition), false));
    setSprite(sprite);
    if (WorldRenderer* renderer = renderLayer(world())) {
        renderer->addSprite(sprite, m_layer, m_zOrder, -999, false);
    }
}

void ParticleEffect::createBody(const Position& position, float angle) {
    // The position and angle are stored even when no body is made, as is the case outside the
    // editor.
    m_current = position;
    m_currentAngle = angle;
    World* world = this->world();
    if (!editing(world) || iconName(definition).empty() || !world->m_physicsWorld) {
        return;
    }
    // readRecord can call this on an effect that already has a body, so the old one is destroyed
    // first and no second body is left in the physics world.
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, collisionName(definition), false, 1.0f);
    computeBoundingRadius();
}

// m_previous is left alone, so syncDisplay shows the move as a glide from the old place to the new
// one. setPlacementAll is the way to jump without a glide.
void ParticleEffect::setPosition(const Position& position) {
    GameObject::setPosition(position);
    m_current = position;
    placeSystem(m_current, m_currentAngle);
}

void ParticleEffect::setAngle(float angle) {
    GameObject::setAngle(angle);
    m_currentAngle = angle;
    placeSystem(m_current, m_currentAngle);
}

// Does the work of setPosition and setAngle together, but updates the system once instead of
// twice.
void ParticleEffect::placeAt(const Position& position, float angle) {
    GameObject::setPosition(position);
    GameObject::setAngle(angle);
    m_current = position;
    m_currentAngle = angle;
    placeSystem(m_current, m_currentAngle);
}

void ParticleEffect::setScale(float scale) {
    m_currentScale = Scale{scale, scale};
    // Scale goes into the system's sizes and speeds when it is set up, so a new scale needs a new
    // system. The particles alive until now are lost.
    createParticleSystem();
}

void ParticleEffect::setPlacementAll(const Position& position, float angle, float scaleX, float scaleY) {
    GameObject::setPlacementAll(position, angle, scaleX, scaleY);
    // Setting the previous state along with the current one makes the next frames show the effect
    // at its new place at once, with no blend from the old one.
    m_current = m_previous = position;
    m_currentAngle = m_previousDisplayAngle = angle;
    placeSystem(position, angle);
}

// The body, when there is one, has the last word on position and angle, and z becomes 0. Without a
// body the current values are stored as the placement.
void ParticleEffect::storePlacementFromBody() {
    if (m_body) {
        const b2Vec2& p = m_body->GetPosition();
        m_current = Position{p.x, p.y, 0.0f};
        m_currentAngle = m_body->GetAngle();
    }
    setPlacementAll(m_current, m_currentAngle, m_currentScale.x, m_currentScale.y);
}

// Acts on the base object and the editor body only. Whether the particles show is decided by
// enabled, through refreshEmission.
void ParticleEffect::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (m_body) {
        m_body->SetEnabled(visible);
    }
}

void ParticleEffect::setActive(bool active) {
    GameObject::setActive(active);
    // In a world with an editor, enabled and the system stay as they are, even while the editor
    // plays the level.
    if (const World* world = this->world(); world && world->m_editor) {
        return;
    }
    enabled = active;
    refreshEmission();
}

// Brings the system in line with enabled; code that sets the flag directly has to call this
// afterwards. Enabling restarts an emitting system from the beginning, while one with emitting off
// is only shown. Disabling stops the system and hides it.
void ParticleEffect::refreshEmission() {
    if (!m_system) {
        return;
    }
    if (enabled) {
        if (emitting) {
            m_system->resetSystem();
            m_system->updateWithNoTime();
        }
        m_system->setVisible(true);
    } else {
        m_system->stopSystem();
        m_system->updateWithNoTime();
        m_system->setVisible(false);
    }
}

// Unlike refreshEmission, this neither restarts nor hides the system. A call that changes nothing
// returns early and leaves the system untouched.
void ParticleEffect::setEmitting(bool on) {
    if (on == emitting) {
        return;
    }
    emitting = on;
    if (!m_system) {
        return;
    }
    if (on) {
        m_system->setActive(true);
    } else {
        m_system->stopSystem();
    }
    m_system->updateWithNoTime();
}

// Only the pointer is kept, so the object has to outlive the link or be replaced here. The offset
// to it is measured in reset, which therefore has to run before step can follow the object
// correctly.
void ParticleEffect::setAttachedObject(GameObject* object) {
    m_attached = object;
}

void ParticleEffect::reset() {
    GameObject::reset();
    m_current = m_previous = m_placementPosition;
    m_currentAngle = m_previousDisplayAngle = m_placementAngle;
    if (m_system) {
        m_system->setVisible(true);
        m_system->stopSystem();
        m_system->resetSystem();
        m_system->updateWithNoTime();
        // resetSystem sets the system going again, so an effect that is not meant to emit must be
        // stopped once more after it.
        if (!emitting) {
            m_system->stopSystem();
            m_system->updateWithNoTime();
        }
        // The effect stays hidden and disabled after a reset until setActive, or code that sets
        // enabled and calls refreshEmission, turns it on.
        m_system->setVisible(false);
        placeSystem(m_current, m_currentAngle);
    }
    enabled = false;
    runsInTimeStop = false;
    // Records how the effect sits relative to its object at the start. With the effect at 0.5 rad
    // and the object at 0.2, the angle offset is 0.3, and step keeps that difference from then on.
    if (m_attached) {
        const Position at = m_attached->position();
        m_attachedStartAngle = m_attached->angle();
        m_attachAngleOffset = m_currentAngle - m_attachedStartAngle;
        m_attachOffset = {m_current.x - at.x, m_current.y - at.y, m_current.z - at.z};
    }
}

// Has to run before step in each tick: once step has moved the effect, the old state that
// syncDisplay blends from is gone.
void ParticleEffect::storePreviousTransform() {
    m_previous = m_current;
    m_previousDisplayAngle = m_currentAngle;
    if (m_system) {
        m_system->savePreviousState();
    }
}

void ParticleEffect::step() {
    if (m_attached) {
        const Position at = m_attached->position();
        const float turn = m_attached->angle();
        // The stored offset is turned by how far the object has rotated since reset. With an
        // offset of (2, 0) and a quarter turn, the effect sits at (0, 2) from the object. The z
        // value is taken from the object without an offset.
        const float d = turn - m_attachedStartAngle;
        const float c = std::cos(d);
        const float s = std::sin(d);
        const float ox = m_attachOffset[0];
        const float oy = m_attachOffset[1];
        setPosition(Position{at.x + c * ox - s * oy, at.y + s * ox + c * oy, at.z});
        setAngle(turn + m_attachAngleOffset);
    }
    // Following the object comes before this test, so a disabled effect is already in the right
    // place when it is turned on.
    if (!enabled || !m_system) {
        return;
    }
    const World* world = this->world();
    // While time is stopped the particles freeze, unless this effect is marked to run through it;
    // reset clears that mark.
    if (world && world->m_timeStopped && !runsInTimeStop) {
        return;
    }
    m_system->update(kTick);
}

// Blends the last two ticks for display, with weights expected to add up to 1. An x of 2 before
// and 4 now, at weights 0.75 and 0.25, is drawn at 2.5. Only the system is moved; m_current and
// m_previous stay as they are for the next tick.
void ParticleEffect::syncDisplay(float currentWeight, float previousWeight) {
    if (!m_system) {
        return;
    }
    const float x = m_current.x * currentWeight + m_previous.x * previousWeight;
    const float y = m_current.y * currentWeight + m_previous.y * previousWeight;
    m_system->setPosition(engine::Point(x * pointsPerMetre, y * pointsPerMetre));
    m_system->setRotation(-(m_currentAngle * currentWeight + m_previousDisplayAngle * previousWeight) *
                          kDegreesPerRadian);
    m_system->updateQuads(currentWeight, previousWeight);
    if (WorldRenderer* renderer = renderLayer(world())) {
        renderer->unregisterNode(m_system);
    }
}

// Writes the layout that readRecord takes as version 6: id, emission byte and attached index, with
// no position, angle or scale. An attached object absent from the save map is written as -1, the
// same as no object. The order of the fields must match the reader.
int32_t ParticleEffect::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendInt(xmlIntAttribute(definition, "id", 0));
    buffer.appendByte(emitting ? 1 : 0);
    auto it = m_attached ? saveMap.find(m_attached) : saveMap.end();
    buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? -1 : it->second));
    return 0;
}

int32_t ParticleEffect::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                   const ObjectSet&) {
    // Version 4 holds id, position, angle, scale and attached index; version 5 adds the emission
    // byte before the index; version 6 drops position, angle and scale. Other versions are refused
    // before anything is read.
    if (version < 4 || version > 6) {
        return 1;
    }
    const int32_t id = buffer.readInt();
    // These start as the placement the object already has, which is what a version 6 record leaves
    // in force.
    Position at = m_placementPosition;
    float turn = m_placementAngle;
    float size = m_placementScale.x;
    if (version <= 5) {
        const ByteBuffer::Point point = CheckedRead::point(buffer);
        at = Position{point.x, point.y, 0.0f};
        turn = CheckedRead::value(buffer);
        size = CheckedRead::scale(buffer);
        m_currentScale = Scale{size, size};
    }
    bool emits = true;
    if (version >= 5) {
        emits = buffer.readByte() != 0;
    }
    const int16_t attached = buffer.readShort();
    // One test after all the reads is enough, and it comes before the definition, emission flag,
    // link and placement are replaced.
    if (buffer.failed()) {
        return 1;
    }
    definition = placedEffectDefinition(id);
    if (!definition) {
        definition = placedEffectDefinition(0);
    }
    if (!definition) {
        // Neither the effect nor the one that stands in for unknown ids exists.
        return 1;
    }
    m_zOrder = xmlIntAttribute(definition, "z", 0);
    emitting = emits;
    // An index of -1, or one beyond the table, leaves the effect unattached.
    setAttachedObject(attached >= 0 && static_cast<size_t>(attached) < objects.size()
                          ? objects[static_cast<size_t>(attached)]
                          : nullptr);
    setPlacementAll(at, turn, size, size);
    m_currentScale = Scale{size, size};
    // Comes after the new definition, z order, placement and scale are in place, because all of
    // them go into the system being built.
    createParticleSystem();
    if (editing(world())) {
        createEditorIcon();
        createBody(at, turn);
        syncNodeTransform(at, turn);
    }
    tickInReset = xmlIntAttribute(definition, "tickInReset", 0) != 0;
    return 0;
}

void registerEffectClasses() {
    registerObjectCreator(ObjectType::ParticleEffect,
                          [](World* world, int32_t) { return new ParticleEffect(world); });
}

namespace {

// A spawn by name into one world: within its live limits, each emitter an effect the world owns.
class WorldEffectTarget final : public EffectSpawnTarget {
public:
    explicit WorldEffectTarget(World& world) : m_world(world) {}
    bool canSpawnEffect(const XmlNode* effect) override { return m_world.canSpawnEffect(effect); }
    void spawnEmitter(const XmlNode* effect, const XmlNode* emitter, float x, float y) override {
        // The cast is there because the constructor takes a non-const node. A spawned effect
        // starts at angle 0, scale 1 and layer 0.
        auto* object =
            new ParticleEffect(&m_world, const_cast<XmlNode*>(emitter), Position{x, y, 0.0f}, 0.0f, 1.0f, 0);
        // The flag is set directly because setActive would return early in a world with an editor,
        // and the effect would never start there.
        object->enabled = true;
        object->refreshEmission();
        m_world.addSpawnedEffect(object, effect);
    }

private:
    World& m_world;
};

} // namespace

// The target lives on the stack for this call only, so nothing may hold on to it after
// spawnParticleEffect returns.
bool spawnNamedEffect(World& world, const std::string& name, float x, float y) {
    WorldEffectTarget target(world);
    return spawnParticleEffect(target, name, x, y);
}

} // namespace q
