#pragma once

#include <cstdint>
#include <map>

struct _SDL_GameController;

namespace platform {
struct Event;
}

// The number of controllers that hold a player slot; the menus show pad button images while it is
// not 0.
extern int32_t connectedControllerCount;

// Up to four game controllers, each steering its own player. Every controller that SDL's
// game-controller layer recognises is opened and given the lowest free player slot 0..3 (slots are
// not compacted when one leaves; a fifth controller is not used). Its buttons, sticks and triggers
// become input events of its player on the engine's input queue, with the engine::PadButton codes.
//
// The platform's event loop is the one reader of SDL's queue: it hands the controllers' events over
// (handleEvent) as they arrive, and the director's frame calls update once, after the queued input
// has been delivered, so what is pushed reaches the game in the next frame. Main thread only.
class ControllerManager {
public:
    // The one manager, made on first use and kept for the life of the process.
    static ControllerManager* instance();

    ControllerManager() = default;
    // Closes the controllers it opened; the process's manager is never destroyed.
    ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // Once per frame. The first frame in which SDL's game-controller layer starts also adds the
    // mappings of "Resources/gamecontrollerdb.txt" (when present) and asks for the controllers'
    // events, so that controllers already plugged in arrive as added; a failed start is retried the
    // next frame. Then every controller with a slot pushes its sticks and triggers.
    void update();
    // A controller event of the platform's loop: added, removed, button down or up. Others are
    // ignored.
    void handleEvent(const platform::Event& event);

    bool initialised() const { return m_initialised; }
    // The player slot of a controller by its SDL joystick instance id; -1 for one without.
    int32_t slotOf(int32_t instanceId) const;

    // A raw axis value (-32768..32767) with the dead zone taken out: 0 below 6000 either way, else
    // moved 6000 towards zero.
    static int32_t applyDeadZone(int32_t value);
    // What an axis event carries for a raw value: the dead-zoned value over 26767, so the full range
    // is about -1..1.
    static float axisValue(int32_t value);

private:
    bool initialise();
    void readAxes();
    void addController(int32_t deviceIndex);
    void removeController(int32_t instanceId);
    void button(int32_t instanceId, int32_t sdlButton, bool pressed);
    int32_t freeSlot() const;

    // Instance id -> player slot, and instance id -> the open controller.
    std::map<int32_t, int32_t> m_playerByController;
    std::map<int32_t, _SDL_GameController*> m_controllerById;
    // SDL game-controller button -> PadButton; the stick buttons have no code.
    std::map<int32_t, int32_t> m_buttonMap;
    bool m_initialised = false;
};
