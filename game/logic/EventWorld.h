#pragma once

#include "game/logic/Event.h"
#include "game/world/core/PlayState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class World;

namespace q::SignalSystem {

// What the camera and game-logic events ask of the running simulation, which sits above the level
// logic and installs these at start-up. Without one the action does nothing.
struct EventWorldActions {
    // An eased camera move to x; a jump of the camera to x.
    static inline std::function<void(World&, float)> moveCameraTo;
    static inline std::function<void(World&, float)> jumpCameraTo;
    static inline std::function<void(World&, float)> addShake;
    // Records the level's completion and its end-of-level achievements and enters the completed
    // state.
    static inline std::function<void(World&)> checkLevelEndAchievements;
    static inline std::function<void(World&, PlayState)> setState;
};

// Changes how the camera scrolls: mode 0 normal scrolling, 1 stopped, 2 following the players,
// 3 a shake, 4 a move (smooth) or jump to this event's place; other modes do nothing. With `smooth`
// a scroll-speed change only sets the target, toward which the world eases the speed.
class EventCamera : public Event {
public:
    EventCamera();
    GameObject* clone() const override;
    void loadDefaults() override;
    // The placement position: the event has no body in play.
    Position position() const override { return placementPosition(); }
    void setPosition(const Position& position) override;
    int32_t kind() const override { return 3; }
    void reset() override;
    uint8_t execute() override;
    // The frame, then byte mode, byte smooth, floats shakeAmount, followOffset, followStiffness,
    // byte followBackwards, float storedValue1 (from 27), float storedValue2 (from 30); versions 21
    // to 25 carry float x and y first, older ones are refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    int32_t mode = 0;
    bool smooth = false;
    float shakeAmount = 0.0f;
    float followOffset = 0.0f;
    float followStiffness = 0.0f;
    bool followBackwards = false;
    float storedValue1 = 0.0f;
    float storedValue2 = 0.0f;
};

// Switches game rules, by mode: 0 and 1 the players' flying input off and on, 2 and 3 dying off
// screen off and on, 4 the target time scale (`value`, when it is a finite number), 5 the end of the level, 6
// the ambience stopped, 7 every power-up effect ended, 8 an achievement awarded (never in the editor), 9 the
// ambience of the level's time of day, 10 and 11 the level-end checks suspended and resumed.
class EventGameLogic : public Event {
public:
    EventGameLogic();
    GameObject* clone() const override;
    void loadDefaults() override;
    uint8_t execute() override;
    // The frame, then byte mode, float value, int32 achievement hash; versions 23 to 25 carry
    // float x and y first, older ones are refused. A hash that names no achievement of the list
    // leaves the id empty; 0 keeps the default.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // The records' hash of an achievement id: h = h * 65599 + byte, the bytes taken as signed,
    // folded as h ^ (h >> 16) with the sign kept by the shift.
    static int32_t achievementHash(std::string_view id);
    // The first id of the achievement list whose hash is the value; empty for none.
    static std::string achievementIdForHash(int32_t hash);

    int32_t mode = 0;
    float value = 0.0f;
    std::string achievementId;
};

} // namespace q::SignalSystem
