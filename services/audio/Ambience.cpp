/*
 * Keeps the looping background events in step with the requested time of day. The functions share
 * s_state: playAmbience compares the request with it, stops what runs, swaps the event groups and
 * starts new handles into it, while the stop functions work on the handles left there. A group is
 * loaded before its events are started, and handles are forgotten before their group is freed.
 */
#include "services/audio/Ambience.h"

#include "services/gamedata/GameData.h"
#include "services/user/DeviceProfile.h"

using platform::AudioResult;
using platform::EventHandle;
using platform::EventMode;

namespace {

constexpr int32_t kCommonEvent = 0;
constexpr int32_t kTimestopEvent = 13;
constexpr const char* kTimestopGroup = "QuillowSoundEvents/Backgrounds/timestop";

AmbienceState s_state;

const char* groupOf(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return "QuillowSoundEvents/Backgrounds/dawn";
    case TimeOfDay::Day:
        return "QuillowSoundEvents/Backgrounds/day";
    case TimeOfDay::Dusk:
        return "QuillowSoundEvents/Backgrounds/evening";
    default:
        return "QuillowSoundEvents/Backgrounds/night";
    }
}

platform::GroupHandle group(GameData& data, const char* path, bool cacheEvents) {
    platform::GroupHandle handle;
    data.eventSystem->getGroup(path, cacheEvents, &handle);
    return handle;
}

// Takes an instance of the event into the handle and starts it; the handle stays null when no
// instance could be had.
void startInto(GameData& data, int32_t eventId, EventHandle* handle) {
    *handle = {};
    if (data.eventProject->getEventByProjectID(eventId, EventMode::Default, handle) == AudioResult::Ok) {
        data.eventSystem->start(*handle);
    }
}

} // namespace

void playAmbience(TimeOfDay timeOfDay, bool withLayer) {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return;
    }
    platform::EventSystem& system = *data->eventSystem;
    // A change of withLayer alone gets past this test: the loops are stopped and started again
    // while the loaded group stays.
    if (s_state.playing && timeOfDay == s_state.timeOfDay && withLayer == s_state.withLayer) {
        return;
    }
    for (EventHandle* event : {&s_state.base, &s_state.common, &s_state.layer}) {
        if (*event) {
            system.stop(*event, true);
        }
    }
    s_state.playing = false;
    if (timeOfDay != s_state.timeOfDay) {
        if (s_state.timeOfDay != TimeOfDay::None) {
            // The stopped handles are dropped before the old group is freed, so that no later stop
            // is sent to them.
            s_state.base = s_state.common = s_state.layer = {};
            data->freeGroupData(group(*data, groupOf(s_state.timeOfDay), false));
        }
        data->loadGroupData(group(*data, groupOf(timeOfDay), true));
    } else if (timeOfDay == TimeOfDay::None) {
        // The state begins at None, so a first request for None looks unchanged; it still needs
        // its group loaded.
        data->loadGroupData(group(*data, groupOf(timeOfDay), true));
    }
    s_state.timeOfDay = timeOfDay;
    s_state.withLayer = withLayer;
    s_state.playing = true;

    const bool known = isKnown(timeOfDay);
    if (known) {
        // For the evening, number 2, the base is 3 * 2 + 1 = 7, or 8 on a poor device, and the
        // layer below is 9.
        startInto(*data, 3 * numberOf(timeOfDay) + (isPoorPerformanceDevice() ? 2 : 1), &s_state.base);
    }
    startInto(*data, kCommonEvent, &s_state.common);
    if (withLayer) {
        if (known) {
            startInto(*data, 3 * numberOf(timeOfDay) + 3, &s_state.layer);
        }
    } else if (s_state.layer) {
        // Reached with a handle only when the time of day stayed the same, since a change has
        // cleared it above.
        system.stop(s_state.layer, false);
        s_state.layer = {};
    }
}

void stopAmbience(bool immediate) {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return;
    }
    for (EventHandle event : {s_state.base, s_state.common, s_state.layer}) {
        if (event) {
            data->eventSystem->stop(event, immediate);
        }
    }
    // The early return in playAmbience no longer holds once this is false, so the same request
    // starts the loops anew.
    s_state.playing = false;
}

void startTimestopAmbience() {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return;
    }
    data->loadGroupData(group(*data, kTimestopGroup, true));
    startInto(*data, kTimestopEvent, &s_state.timestop);
}

void stopTimestopAmbience() {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return;
    }
    if (s_state.timestop) {
        data->eventSystem->stop(s_state.timestop, false);
    }
    s_state.timestop = {};
    data->freeGroupData(group(*data, kTimestopGroup, false));
}

const AmbienceState& ambienceState() {
    return s_state;
}

void resetAmbience() {
    // Nothing is stopped or freed here; with timeOfDay back at None, the next playAmbience frees
    // no earlier group.
    s_state = AmbienceState{};
}
