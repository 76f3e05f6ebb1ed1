#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <array>
#include <cstddef>
#include <string>

namespace engine {
class ParticleSystemQuad;
}

namespace q {

// One particle emitter in the world. Placed in a level it is decoration or a switchable effect that
// may follow another object; spawned by name it is the visible part of a game event, owned by the
// world. It drives one particle system (from a property list, or the dust or end-pipe system built
// in code), steps it once per tick and places it between ticks. Without a system (a poor device,
// no property list, no batch) the effect still exists and skips everything that needs one.
class ParticleEffect : public GameObject {
public:
    // For the level reader: no definition and no system until readRecord.
    explicit ParticleEffect(World* world);
    // An effect of one emitter element at the transform, in the layer, made for the world (whose
    // render layer shows it; null for one made on its own); not yet enabled.
    ParticleEffect(World* world, XmlNode* definition, const Position& position, float angle, float scale,
                   int32_t layer);
    ~ParticleEffect() override;
    // Spawned effects come and go by the dozen during play: the blocks of those that went are kept
    // for the next ones, so that spawning allocates nothing once play has run a while.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    // Whether the blocks are kept: not under the address sanitizer, which then sees every use of an
    // effect that went.
    static bool keepsSpareBlocks();
    // Lays blocks aside until `count` are spare (no more than are ever kept), so that the first
    // effects of a play take kept blocks too.
    static void reserveSpareBlocks(std::size_t count);

    int32_t typeId() const override { return ObjectType::ParticleEffect; }
    std::string name() const override;
    bool editorCapabilityB() const override { return false; }
    GameObject* clone() const override;

    Position position() const override { return m_current; }
    float angle() const override { return m_currentAngle; }
    void createBody(const Position& position, float angle) override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    // setPosition and then setAngle, with the particle system placed once.
    void placeAt(const Position& position, float angle);
    void setScale(float scale) override;
    void setPlacementAll(const Position& position, float angle, float scaleX, float scaleY) override;
    void storePlacementFromBody() override;
    void setVisible(bool visible) override;
    // The world's activation: in play it enables the effect (or disables it) and refreshes the
    // emission.
    void setActive(bool active) override;
    void reset() override;
    // The world's snapshot before the last step of a frame: the current display transform and the
    // particles' state become the previous ones.
    void storePreviousTransform() override;

    // One tick: follows the attached object, then advances the system by 1/60 s while enabled
    // (not while the world's time stands still unless runsInTimeStop).
    void step();
    // Places the system between the previous and the current transform and the particles between
    // their states.
    void syncDisplay(float currentWeight, float previousWeight);
    // Enabled: a restart (the live particles go), shown; else stopped and hidden.
    void refreshEmission();
    // Stops or resumes emission; the live particles stay.
    void setEmitting(bool on);
    // The enabler switches the emission.
    std::optional<bool> logicSwitch() const override { return emitting; }
    void setLogicSwitch(bool on, bool) override { setEmitting(on); }
    void setAttachedObject(GameObject* object);

    // Version 6: int32 id, byte emitting, int16 attached object index (-1 none).
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 4 to 6; an id without a definition takes that of id 0, and without that one either
    // the record is damaged.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    engine::ParticleSystemQuad* particleSystem() const { return m_system; }
    GameObject* attachedObject() const { return m_attached; }

    XmlNode* definition = nullptr;
    bool tickInReset = false;
    bool enabled = false;
    bool emitting = true;
    bool runsInTimeStop = false;

private:
    void createParticleSystem();
    void releaseParticleSystem();
    void placeSystem(const Position& position, float angle);
    void createEditorIcon();

    engine::ParticleSystemQuad* m_system = nullptr;
    GameObject* m_attached = nullptr;
    std::array<float, 3> m_attachOffset{};
    float m_attachAngleOffset = 0.0f;
    float m_attachedStartAngle = 0.0f;
    Position m_current;
    float m_currentAngle = 0.0f;
    Position m_previous;
    float m_previousDisplayAngle = 0.0f;
};

// Installs the creator of placed effects in the object factory.
void registerEffectClasses();
// Spawns the emitters of the effect of that name in particle_effects.xml into the world at the
// point, the last first, each an enabled effect the world owns; false when there is no such effect
// or the world has as many of it running as it allows.
bool spawnNamedEffect(World& world, const std::string& name, float x, float y);
// The emitter element with that id under "background", or null.
XmlNode* placedEffectDefinition(int32_t id);

} // namespace q
