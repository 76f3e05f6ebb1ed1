#pragma once

#include "game/elements/markers/MarkerObject.h"
#include "game/logic/SignalDispatcher.h"
#include "services/util/XmlAttributes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class World;

namespace engine::ui {
class RectanglePrimitive;
}

namespace q {

class ObjectGroup;

// A spawner: while on, it copies its template (one level object, or the members of the object
// group that object belongs to) every interval, at a random point of its rectangular area with a
// random push, spin and size, and keeps the copies of the last `instance count` emissions alive
// (a ring of instance sets: a new emission deletes the oldest set). Each emission sends a signal
// from output slot 0; the enabler event switches it on and off. It can ride on a linked object,
// and its copies can keep taking the template obstacles' physical settings.
//
// In play it has no body and no picture; the template objects stay hidden and switched off, and
// only the copies take part. The copies are runtime objects: the world holds them outside the
// level's object list, so the level file keeps only the templates.
class ObjectEmitter : public MarkerObject, public SignalSystem::SignalDispatcher {
public:
    explicit ObjectEmitter(World* world);
    ObjectEmitter(World* world, const Position& position);
    ~ObjectEmitter() override;

    GameObject* clone() const override;
    // Moves and turns the emitter; the result is its placement too.
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    // The larger side of the area over 15 m; setting it scales both sides, within their limits.
    void setScale(float scale) override;
    float scale() const override;
    std::string name() const override { return "Object Emitter"; }
    void setVisible(bool visible) override;
    int32_t typeId() const override { return ObjectType::ObjectEmitter; }
    void reset() override;
    void disconnectAll() override { SignalDispatcher::disconnectAll(); }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    bool editorCapabilityB() const override { return false; }

    // The enabler switches emission, not the dispatcher.
    void setEnabled(bool flag) override { emitterOn = flag; }
    // The enabler event switches the emission too.
    std::optional<bool> logicSwitch() const override { return emitterOn; }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }
    int32_t outputPropertyId(int32_t) const override { return 205; }

    // The OEMI record, version 6: the settings, the template and its members, the linked object
    // and the connections (with their record version). Always 0.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 3 to 6; others, a short record, an object index beyond the objects read or a value
    // that is not a number are refused (1).
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // The template: with wholeGroup, every member of the object's group that is no emitter;
    // otherwise the object alone. Null clears it.
    void setTemplate(GameObject* object, bool wholeGroup);
    GameObject* templateObject() const { return m_templateObject; }
    const std::vector<GameObject*>& templateMembers() const;
    // Adds one more object to the template's members (the record's member list).
    void addTemplateMember(GameObject* object);
    void setLinkedObject(GameObject* object);
    GameObject* linkedObject() const { return m_linkedObject; }
    // The number of instance sets kept, at least 1 and within property 201's range. Shrinking
    // deletes sets from the next slot on, wrapping.
    void setInstanceCount(int32_t count);
    int32_t instanceCount() const { return static_cast<int32_t>(m_instances.size()); }
    // Deletes every copy; the slots stay.
    void clearInstances();
    // The copies of one slot; empty for an empty slot.
    std::vector<GameObject*> instance(int32_t slot) const;
    // Whether some live instance set holds the object.
    bool hasEmitted(const GameObject* object) const;
    // The editor's resize handle (points): the area grows by twice the delta in the emitter's axes.
    void resizeBy(float dx, float dy);
    // The editor's drawing of the area, which exists only in an editor world; the refresh gives it
    // the area's present size and place.
    bool hasAreaNode() const { return m_areaNode != nullptr; }
    const engine::ui::RectanglePrimitive* areaNode() const { return m_areaNode; }
    void refreshAreaNode() { updateAreaNode(); }

    // One tick while the emitter is active: riding, the settings of the copies, then an emission
    // when one is due.
    void step(World& world);
    // One emission now.
    void emit(World& world);
    // The world lets go of the object: it is no longer the template, a member or a copy here.
    void objectRemoved(const GameObject* object);
    // After a duplication (sources[i] was copied to copies[i]): this copied emitter's template,
    // members and linked object that were among the sources name their copies.
    void remapReferences(const std::vector<GameObject*>& sources, const std::vector<GameObject*>& copies);

    bool emitterOn = true;
    int32_t intervalBase = 0;
    int32_t intervalRandom = 0;
    int32_t nextEmissionTick = 0;
    int32_t nextInstance = 0;
    float launchSpeed = 0.0f;
    float launchSpeedVariation = 0.0f;
    float launchSpin = 0.0f;
    float launchSpinVariation = 0.0f;
    float spreadAngle = 0.0f;
    float scaleVariation = 0.0f;
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    Position linkOffset;
    float linkAngle = 0.0f;
    bool copyTemplateSettings = true;

    // How a copy takes the emission's push and spin, for the types whose classes keep their own
    // pending motion (obstacles, items, avatars, portals, gravity changers, time scapes), installed
    // by them; the area and button triggers are served here. Without it a copy gets no push.
    static inline std::function<void(GameObject& copy, const b2Vec2& push, float spin)> givePendingMotion;
    // How a copy obstacle takes its template's physical settings, installed by the obstacle class.
    // Without it the copy's body takes the template body's friction, restitution and dampings.
    static inline std::function<void(const GameObject& source, GameObject& copy)> followTemplateSettings;

protected:
    std::string markerShape() const override;

private:
    void build(const Position& position, float angle);
    void createAreaNode();
    void updateAreaNode();
    void refreshTemplateVisibility();
    void limitArea();
    void removeInstanceSet(std::unique_ptr<ObjectGroup>& set);
    void followSettings();

    // "general"/"object_emitter" of tools.xml: "gfx" and "collision".
    XmlNode* m_definition = nullptr;
    GameObject* m_templateObject = nullptr;
    std::unique_ptr<ObjectGroup> m_templateGroup;
    GameObject* m_linkedObject = nullptr;
    std::vector<std::unique_ptr<ObjectGroup>> m_instances;
    // The sets whose members are being removed right now.
    std::vector<ObjectGroup*> m_leaving;
    engine::ui::RectanglePrimitive* m_areaNode = nullptr;
};

} // namespace q
