#pragma once

#include "game/logic/SignalDispatcher.h"
#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <string>

namespace q::SignalSystem {

// What every logic object (trigger, event, filter, value source) is: a level object with a signal
// output, started once after a level load and updated by the signal network while it is active.
// Objects with an input (events, filters, random value sources) answer their receiver.
class LogicObject : public GameObject, public SignalDispatcher {
public:
    LogicObject() : SignalDispatcher(this) {}

    // Once after a level was read or rebuilt (SignalNetwork::start).
    virtual void start() {}
    // Once per tick while active.
    virtual void update() {}
    virtual SignalReceiver* receiver() { return nullptr; }
    // Before the object is deleted: its outputs are emptied.
    void disconnectAll() override { SignalDispatcher::disconnectAll(); }
    // The reset of a level (re)start; the kinds re-arm here.
    void resetAtRestart(bool checkpointRestart) override {
        (void)checkpointRestart;
        reset();
    }

    // The definition's "gfx": the editor icon's frame and the object's name (empty without one).
    std::string name() const override { return xmlTextAttributeOr(definition, "gfx", ""); }

    // The kind's node of "tools.xml": the root's child `group` ("triggers", "events", ...), then
    // its child `key`; null when the file has none.
    static const XmlNode* lookUpDefinition(const char* group, const char* key);

    // Whether the editor-only visuals (the picking body and the icon) are wanted now: in an editor
    // world, and not while the editor plays the level (test play, publish validation play).
    bool editorVisualsWanted() const;
    // Whether the editor plays the level (its modes 2 and 4).
    static bool editorPlaying();

    // The placement, and in the editor outside its play modes a static picking body there made of
    // the fixtures of the definition's "collision" shape; the body takes the world's next tag, and
    // the placement and bounding radius are taken back from it.
    void createEditorBody(const Position& position, float angle);
    // In the editor, once the body exists: the icon sprite of the definition's "gfx" frame at the
    // body, anchored as the "collision" shape says, in the render layer at the object's draw order.
    // Nothing when the frame is not loaded.
    void createEditorIcon();

    const XmlNode* definition = nullptr;
};

} // namespace q::SignalSystem
