// The controller manager over SDL's virtual joysticks, with SDL's dummy video driver: no hardware and
// no display needed. Events come through the platform's SDL event source, as in the program.

#include "services/controllers/ControllerManager.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/MouseInUse.h"
#include "platform/Event.h"
#include "platform/SdlEventSource.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TempTree.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::InputEvent;

class ControllerManagerTest : public InputStateFixture {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Only the virtual joysticks of the tests: no devices of the machine.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_SetHint("SDL_JOYSTICK_DISABLE_UDEV", "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }

    void SetUp() override {
        InputStateFixture::SetUp();
        connectedControllerCount = 0;
        manager = std::make_unique<ControllerManager>();
        manager->update();
        ASSERT_TRUE(manager->initialised()) << SDL_GetError();
        pump();
        engine::inputEventQueue().clear();
    }

    void TearDown() override {
        for (SDL_JoystickID id : attached)
            detach(id);
        pump();
        manager.reset();
        connectedControllerCount = 0;
        *engine::mouseInUseFlag() = false;
        InputStateFixture::TearDown();
    }

    // Plugs in a virtual pad with every button and axis of a game controller (or of another kind of
    // joystick) and returns its instance id.
    SDL_JoystickID attach(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        attached.push_back(id);
        return id;
    }

    void detach(SDL_JoystickID id) {
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
        std::erase(attached, id);
    }

    // The virtual pad's joystick, for setting its buttons and axes.
    static SDL_Joystick* joystick(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    // What the program's event loop does: every waiting event taken, the controllers' ones handed over.
    void pump() {
        platform::Event event;
        while (source.poll(event)) {
            switch (event.type) {
            case platform::EventType::ControllerAdded:
            case platform::EventType::ControllerRemoved:
            case platform::EventType::ControllerButtonDown:
            case platform::EventType::ControllerButtonUp:
                manager->handleEvent(event);
                break;
            default:
                break;
            }
        }
    }

    static std::vector<InputEvent> takeQueue() {
        std::vector<InputEvent> events;
        events.swap(engine::inputEventQueue());
        return events;
    }

    platform::SdlEventSource source;
    std::unique_ptr<ControllerManager> manager;
    std::vector<SDL_JoystickID> attached;
};

TEST_F(ControllerManagerTest, ControllersTakeTheLowestFreeSlotAndAFifthIsNotUsed) {
    EXPECT_EQ(connectedControllerCount, 0);
    SDL_JoystickID first = attach();
    SDL_JoystickID second = attach();
    pump();
    EXPECT_EQ(manager->slotOf(first), 0);
    EXPECT_EQ(manager->slotOf(second), 1);
    EXPECT_EQ(connectedControllerCount, 2);

    detach(first);
    pump();
    EXPECT_EQ(manager->slotOf(first), -1);
    EXPECT_EQ(connectedControllerCount, 1);

    SDL_JoystickID third = attach();
    pump();
    EXPECT_EQ(manager->slotOf(third), 0); // the freed slot, not 2
    SDL_JoystickID fourth = attach();
    SDL_JoystickID fifth = attach();
    pump();
    EXPECT_EQ(manager->slotOf(fourth), 2);
    EXPECT_EQ(manager->slotOf(fifth), 3);
    SDL_JoystickID sixth = attach();
    pump();
    EXPECT_EQ(manager->slotOf(sixth), -1);
    EXPECT_EQ(connectedControllerCount, 4);

    // The one without a slot pushes nothing, neither axes nor buttons.
    SDL_Joystick* unused = SDL_JoystickOpen(SDL_NumJoysticks() - 1);
    ASSERT_EQ(SDL_JoystickInstanceID(unused), sixth);
    SDL_JoystickSetVirtualButton(unused, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    manager->update();
    std::vector<InputEvent> events = takeQueue();
    EXPECT_EQ(events.size(), 16u); // four axis events of each of the four with a slot
    for (const InputEvent& event : events)
        EXPECT_EQ(event.action, InputEvent::kAxis);
    SDL_JoystickClose(unused);
}

TEST_F(ControllerManagerTest, JoystickThatIsNoGameControllerIsIgnored) {
    SDL_JoystickID wheel = attach(SDL_JOYSTICK_TYPE_WHEEL);
    pump();
    ASSERT_FALSE(SDL_IsGameController(SDL_NumJoysticks() - 1)) << "SDL maps this joystick after all";
    EXPECT_EQ(manager->slotOf(wheel), -1);
    EXPECT_EQ(connectedControllerCount, 0);
    manager->update();
    EXPECT_TRUE(takeQueue().empty()); // no controller, no axis events
}

TEST_F(ControllerManagerTest, MappingFileMakesAJoystickAGameController) {
    SDL_JoystickID probe = attach(SDL_JOYSTICK_TYPE_WHEEL);
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(SDL_NumJoysticks() - 1), guid, sizeof guid);
    detach(probe);
    pump();
    // Mapping lines carry the GUID without the name's checksum (its third and fourth bytes).
    std::fill(guid + 4, guid + 8, '0');

    // A manager that starts in a data folder with a mapping for that joystick (SDL takes only the
    // lines of its own platform from a file).
    TempTree data;
    data.write("Resources/gamecontrollerdb.txt",
               "# test mappings\n" + std::string(guid) +
                   ",Wheel as pad,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data.root);
    manager = std::make_unique<ControllerManager>();
    manager->update();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(manager->initialised());

    SDL_JoystickID wheel = attach(SDL_JOYSTICK_TYPE_WHEEL);
    pump();
    EXPECT_EQ(manager->slotOf(wheel), 0);
    EXPECT_EQ(connectedControllerCount, 1);
}

TEST_F(ControllerManagerTest, DeadZone) {
    struct Case {
        int32_t raw;
        int32_t deadZoned;
        float value;
    };
    const Case cases[] = {
        {0, 0, 0.0f},         {5999, 0, 0.0f},
        {6000, 0, 0.0f},      {6001, 1, 1.0f / 26767.0f},
        {-5999, 0, 0.0f},     {-6001, -1, -1.0f / 26767.0f},
        {32767, 26767, 1.0f}, {-32768, -26768, -26768.0f / 26767.0f}, // about -1.00004
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControllerManager::applyDeadZone(c.raw), c.deadZoned) << c.raw;
        EXPECT_FLOAT_EQ(ControllerManager::axisValue(c.raw), c.value) << c.raw;
    }
}

TEST_F(ControllerManagerTest, SticksAndTriggersArePushedEveryFrame) {
    SDL_JoystickID pad = attach();
    attach();
    pump();
    manager->update();
    // At rest: four events for each pad, all zero, and the mouse flag left alone.
    *engine::mouseInUseFlag() = true;
    manager->update();
    std::vector<InputEvent> atRest = takeQueue();
    ASSERT_EQ(atRest.size(), 16u); // the frame after plugging in and this one
    EXPECT_EQ(atRest[8], (InputEvent{0, 1, 2, 10, 0.0f, 0.0f}));
    EXPECT_EQ(atRest[15], (InputEvent{1, 1, 2, 8, 0.0f, 0.0f}));
    EXPECT_TRUE(*engine::mouseInUseFlag());

    SDL_Joystick* stick = joystick(pad);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 5999);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTY, 6001);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump();
    manager->update();
    std::vector<InputEvent> events = takeQueue();
    ASSERT_EQ(events.size(), 8u);
    const std::vector<InputEvent> expected = {
        {0, 1, 2, 10, 1.0f, 0.0f},
        {0, 1, 2, 11, -26768.0f / 26767.0f, 1.0f / 26767.0f},
        {0, 1, 2, 9, 0.0f, 0.0f},
        {0, 1, 2, 8, 1.0f, 0.0f},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].player, expected[i].player);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].action, expected[i].action);
        EXPECT_EQ(events[i].code, expected[i].code);
        EXPECT_FLOAT_EQ(events[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(events[i].y, expected[i].y);
    }
    EXPECT_FALSE(*engine::mouseInUseFlag());
}

TEST_F(ControllerManagerTest, ButtonCodes) {
    attach();
    SDL_JoystickID pad = attach(); // slot 1
    pump();
    SDL_Joystick* stick = joystick(pad);
    struct Case {
        SDL_GameControllerButton button;
        int32_t code; // -1: none
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 4},
        {SDL_CONTROLLER_BUTTON_B, 5},
        {SDL_CONTROLLER_BUTTON_X, 6},
        {SDL_CONTROLLER_BUTTON_Y, 7},
        {SDL_CONTROLLER_BUTTON_BACK, 15},
        {SDL_CONTROLLER_BUTTON_GUIDE, 12},
        {SDL_CONTROLLER_BUTTON_START, 12},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, -1},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, -1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 13},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 14},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        *engine::mouseInUseFlag() = true;
        SDL_JoystickSetVirtualButton(stick, c.button, 1);
        pump();
        std::vector<InputEvent> pressed = takeQueue();
        EXPECT_FALSE(*engine::mouseInUseFlag()); // any press, with a code or without
        SDL_JoystickSetVirtualButton(stick, c.button, 0);
        // SDL holds back a guide button released within 250 ms of its press.
        if (c.button == SDL_CONTROLLER_BUTTON_GUIDE)
            SDL_Delay(300);
        pump();
        pump();
        std::vector<InputEvent> released = takeQueue();
        if (c.code < 0) {
            EXPECT_TRUE(pressed.empty());
            EXPECT_TRUE(released.empty());
            continue;
        }
        EXPECT_EQ(pressed, (std::vector<InputEvent>{{1, 1, 0, c.code, 0.0f, 0.0f}}));
        EXPECT_EQ(released, (std::vector<InputEvent>{{1, 1, 1, c.code, 0.0f, 0.0f}}));
    }

    // A button of a controller the manager does not know (or that has left) pushes nothing.
    platform::Event stray;
    stray.type = platform::EventType::ControllerButtonDown;
    stray.device = pad + 100;
    stray.code = SDL_CONTROLLER_BUTTON_A;
    manager->handleEvent(stray);
    EXPECT_TRUE(takeQueue().empty());
}

TEST_F(ControllerManagerTest, PressArrivesInTheNextFrame) {
    engine::KeypadDispatcher* dispatcher = new engine::KeypadDispatcher();
    std::vector<std::string> log;
    auto* recorder = new RecordingDelegate("game", &log);
    dispatcher->addDelegate(recorder);
    recorder->release();
    // One frame of the director: the queued input delivered, then the controllers polled.
    auto frame = [&] {
        engine::flushInputEvents(dispatcher);
        manager->update();
    };
    auto presses = [&log] {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.find(" down ") != std::string::npos || line.find(" up ") != std::string::npos)
                found.push_back(line);
        return found;
    };

    SDL_JoystickID pad = attach();
    pump();
    frame();
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 1);
    pump(); // the event loop between two frames
    EXPECT_TRUE(presses().empty());
    frame();
    EXPECT_EQ(presses(), (std::vector<std::string>{"game down 0 4"}));
    dispatcher->release();
}

} // namespace
