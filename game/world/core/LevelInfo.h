#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/levels/GameMode.h"

#include <array>
#include <cstdint>

// The record of the running level, one per World, given to its constructor.
class LevelInfo {
public:
    // The level's three missions: entries 0 to 2 are mission types, 3 to 5 their values.
    using Missions = std::array<int32_t, 6>;
    static constexpr Missions kDefaultMissions = {1, 1, 0, 3, 2, 1};

    explicit LevelInfo(TimeOfDay timeOfDay = TimeOfDay::Dawn) : m_timeOfDay(timeOfDay) {}

    GameMode mode() const { return m_mode; }
    void setMode(GameMode mode) { m_mode = mode; }
    TimeOfDay timeOfDay() const { return m_timeOfDay; }
    void setTimeOfDay(TimeOfDay timeOfDay) { m_timeOfDay = timeOfDay; }
    // The level's pack and its place in its time of day's group.
    int32_t packId() const { return m_packId; }
    void setPackId(int32_t packId) { m_packId = packId; }
    int32_t levelIndex() const { return m_levelIndex; }
    void setLevelIndex(int32_t levelIndex) { m_levelIndex = levelIndex; }
    const Missions& missions() const { return m_missions; }
    void setMissions(const Missions& missions) { m_missions = missions; }

    // The start shows the level's brief first (briefFlag), until the player dismissed it; the start
    // screen comes first (startFlag); the level's settings popup opens at the start (settingsFlag).
    bool briefFlag() const { return m_briefFlag; }
    void setBriefFlag(bool on) { m_briefFlag = on; }
    bool briefDismissed() const { return m_briefDismissed; }
    void dismissBrief() { m_briefDismissed = true; }
    bool briefPending() const { return m_briefFlag && !m_briefDismissed; }
    bool startFlag() const { return m_startFlag; }
    void setStartFlag(bool on) { m_startFlag = on; }
    bool settingsFlag() const { return m_settingsFlag; }
    void setSettingsFlag(bool on) { m_settingsFlag = on; }
    // The avatars' look (0 the creature, 1 the cube) and the tip the pause menu shows.
    int32_t avatarLook() const { return m_avatarLook; }
    void setAvatarLook(int32_t look) { m_avatarLook = look; }
    int32_t tipId() const { return m_tipId; }
    void setTipId(int32_t tipId) { m_tipId = tipId; }

    // The attempt replays a completed level (rerun); rerunOff turns that off.
    bool rerun() const { return m_rerun; }
    void setRerun(bool on) { m_rerun = on; }
    bool rerunOff() const { return m_rerunOff; }
    void setRerunOff(bool off) { m_rerunOff = off; }
    bool isRerun() const { return m_rerun && !m_rerunOff; }
    // A community level.
    bool userLevel() const { return m_userLevel; }
    void setUserLevel(bool on) { m_userLevel = on; }
    // A co-op or multiplayer community level goes through the lobby: the level the online content
    // holds (or the one still to download) is the one to play, not one of the packs, and the lobby's
    // back leads to the community. Set by the community's feed page and by the loading scene that
    // sends a community level to the lobby; cleared by the main menu.
    bool keepLoadedLevel() const { return m_keepLoadedLevel; }
    void setKeepLoadedLevel(bool on) { m_keepLoadedLevel = on; }

private:
    GameMode m_mode = GameMode::SinglePlayer;
    TimeOfDay m_timeOfDay = TimeOfDay::Dawn;
    int32_t m_levelIndex = 100;
    int32_t m_packId = 0;
    Missions m_missions = kDefaultMissions;
    bool m_briefFlag = false;
    bool m_startFlag = false;
    bool m_briefDismissed = false;
    int32_t m_avatarLook = 0;
    bool m_settingsFlag = false;
    int32_t m_tipId = 1;
    bool m_rerun = false;
    bool m_userLevel = false;
    bool m_rerunOff = false;
    bool m_keepLoadedLevel = false;
};
