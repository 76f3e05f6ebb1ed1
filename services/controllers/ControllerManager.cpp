/*
 * Feeds SDL game controllers into the engine's input queue as events of numbered players.
 * handleEvent opens and closes devices and passes button changes on at once, while update starts
 * SDL's controller layer and then polls the sticks and triggers. Two maps keyed by SDL's instance
 * id share the state: addController fills both and removeController empties both, so they hold the
 * same ids. Events that arrive before update has started the layer are dropped.
 */
#include "services/controllers/ControllerManager.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/MouseInUse.h"
#include "platform/Event.h"

#include <SDL.h>

#include <array>
#include <cstdlib>

int32_t connectedControllerCount = 0;

namespace {

constexpr const char* kMappingFile = "Resources/gamecontrollerdb.txt";
constexpr int32_t kMaxPlayers = 4;
constexpr int32_t kDeadZone = 6000;
// The largest raw value less the dead zone: 32767 - 6000 = 26767, so a full push to the positive
// side gives exactly 1.
constexpr float kAxisRange = 26767.0f;

using engine::InputEvent;
using engine::PadButton;
using engine::padCode;

void push(int32_t player, int32_t action, int32_t code, float x, float y) {
    engine::pushInputEvent(player, InputEvent::kController, action, code, x, y, false);
}

} // namespace

ControllerManager* ControllerManager::instance() {
    // Never deleted, so no controller is closed during static destruction, when SDL may already
    // have shut down.
    static ControllerManager* manager = new ControllerManager;
    return manager;
}

ControllerManager::~ControllerManager() {
    for (auto& [id, controller] : m_controllerById)
        SDL_GameControllerClose(controller);
}

int32_t ControllerManager::applyDeadZone(int32_t value) {
    // Shifting the remainder avoids a jump at the edge of the zone: 6000 gives 0, 6001 gives 1 and
    // -6001 gives -1.
    if (std::abs(value) < kDeadZone)
        return 0;
    return value > 0 ? value - kDeadZone : value + kDeadZone;
}

float ControllerManager::axisValue(int32_t value) {
    return static_cast<float>(applyDeadZone(value)) / kAxisRange;
}

int32_t ControllerManager::slotOf(int32_t instanceId) const {
    auto found = m_playerByController.find(instanceId);
    return found == m_playerByController.end() ? -1 : found->second;
}

bool ControllerManager::initialise() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    // Without the file SDL's own mappings stay; controllers it does not know are not game controllers.
    if (SDL_RWops* mappings = SDL_RWFromFile(kMappingFile, "rb"))
        SDL_GameControllerAddMappingsFromRW(mappings, 1);
    SDL_GameControllerEventState(SDL_ENABLE);
    // Guide and Start share one code, so receivers cannot tell them apart.
    m_buttonMap = {
        {SDL_CONTROLLER_BUTTON_A, padCode(PadButton::A)},
        {SDL_CONTROLLER_BUTTON_B, padCode(PadButton::B)},
        {SDL_CONTROLLER_BUTTON_X, padCode(PadButton::X)},
        {SDL_CONTROLLER_BUTTON_Y, padCode(PadButton::Y)},
        {SDL_CONTROLLER_BUTTON_BACK, padCode(PadButton::Back)},
        {SDL_CONTROLLER_BUTTON_GUIDE, padCode(PadButton::Start)},
        {SDL_CONTROLLER_BUTTON_START, padCode(PadButton::Start)},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, padCode(PadButton::LeftShoulder)},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, padCode(PadButton::RightShoulder)},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, padCode(PadButton::Up)},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, padCode(PadButton::Down)},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, padCode(PadButton::Left)},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, padCode(PadButton::Right)},
    };
    // Set only after the button map is filled, because this flag is what lets handleEvent act on
    // events.
    m_initialised = true;
    return true;
}

void ControllerManager::update() {
    if (!m_initialised && !initialise())
        return;
    readAxes();
}

void ControllerManager::readAxes() {
    // The right trigger sits at index 4 and the left one at 5; the pushes below rely on this
    // order.
    static constexpr std::array<SDL_GameControllerAxis, 6> kAxes = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,        SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    };
    for (const auto& [id, controller] : m_controllerById) {
        std::array<int32_t, 6> values{};
        bool moved = false;
        for (size_t i = 0; i < kAxes.size(); ++i) {
            // Each axis loses its dead zone separately: a stick at raw (20000, 3000) becomes
            // (14000, 0) and is sent as about (0.52, 0).
            values[i] = applyDeadZone(SDL_GameControllerGetAxis(controller, kAxes[i]));
            moved = moved || values[i] != 0;
        }
        // Tested after the dead zone, so a stick that drifts slightly at rest does not take over
        // from the mouse.
        if (moved)
            *engine::mouseInUseFlag() = false;
        int32_t player = slotOf(id);
        if (player < 0)
            continue;
        // Pushed every frame, also at rest, so that the receivers always hold the sticks' state.
        auto scaled = [&values](size_t i) { return static_cast<float>(values[i]) / kAxisRange; };
        push(player, InputEvent::kAxis, padCode(PadButton::LeftStick), scaled(0), scaled(1));
        push(player, InputEvent::kAxis, padCode(PadButton::RightStick), scaled(2), scaled(3));
        // SDL reports triggers from 0 upwards, so x runs from 0 to 1 and y is unused.
        push(player, InputEvent::kAxis, padCode(PadButton::LeftTrigger), scaled(5), 0.0f);
        push(player, InputEvent::kAxis, padCode(PadButton::RightTrigger), scaled(4), 0.0f);
    }
}

void ControllerManager::handleEvent(const platform::Event& event) {
    if (!m_initialised)
        return; // not asked for yet: nothing of these can be known
    switch (event.type) {
    case platform::EventType::ControllerAdded:
        // For an added controller SDL gives a device index; the other controller events carry the
        // instance id.
        addController(event.device);
        break;
    case platform::EventType::ControllerRemoved:
        removeController(event.device);
        break;
    case platform::EventType::ControllerButtonDown:
        button(event.device, event.code, true);
        break;
    case platform::EventType::ControllerButtonUp:
        button(event.device, event.code, false);
        break;
    default:
        break;
    }
}

void ControllerManager::button(int32_t instanceId, int32_t sdlButton, bool pressed) {
    // Done before the lookups, so even a button without a code ends mouse use. A release leaves
    // the flag alone.
    if (pressed)
        *engine::mouseInUseFlag() = false;
    auto code = m_buttonMap.find(sdlButton);
    int32_t player = slotOf(instanceId);
    if (code == m_buttonMap.end() || player < 0)
        return;
    push(player, pressed ? InputEvent::kPress : InputEvent::kRelease, code->second, 0.0f, 0.0f);
}

// Searches upwards, so with slots 0, 1 and 2 taken, a controller leaving slot 1 makes 1 the next
// one given out.
int32_t ControllerManager::freeSlot() const {
    for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
        bool held = false;
        for (const auto& [id, player] : m_playerByController)
            held = held || player == slot;
        if (!held)
            return slot;
    }
    return -1;
}

void ControllerManager::addController(int32_t deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return;
    // Device indexes shift as controllers come and go, while the instance id stays the same for as
    // long as one is connected, so the maps use the id.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // A repeated announcement has to stop here; going on would give the controller a different
    // slot and count it twice.
    if (m_controllerById.count(id) != 0) {
        SDL_GameControllerClose(controller); // SDL counts the opens: the one kept stays open
        return;
    }
    int32_t slot = freeSlot();
    // A controller turned away is not remembered: a slot that frees later goes to the next added
    // event.
    if (slot < 0) {
        SDL_GameControllerClose(controller);
        return;
    }
    m_controllerById[id] = controller;
    m_playerByController[id] = slot;
    ++connectedControllerCount;
}

void ControllerManager::removeController(int32_t instanceId) {
    auto found = m_controllerById.find(instanceId);
    // Controllers that were refused a slot are not in the map, so their removal changes nothing.
    if (found == m_controllerById.end())
        return;
    // Closed before the erase, which invalidates the iterator that holds the handle.
    SDL_GameControllerClose(found->second);
    m_controllerById.erase(found);
    if (m_playerByController.erase(instanceId) != 0 && connectedControllerCount > 0)
        --connectedControllerCount;
}
