#pragma once

#include "platform/AudioEvents.h"
#include "services/gamedata/GameDocuments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The game's tuning: loads every definition file of the data folder once, indexes the most used
// definition elements by their numeric "id", and holds the player's physics constants, the
// colours of the multiplayer screens and the mixing state of the sound. One instance per process,
// main thread only.
//
// Files are found through the engine's search paths. The required ones, in the order of loading:
// "obstacles.xml", "Items.json", "gameplay.xml", "particle_effects.xml", "sounds.xml",
// "background.xml", "avatars.xml", "object_properties.xml", "levels_consoles.xml",
// "levelpacks.xml", "tools.xml", "eyes.xml", "tips.xml", "missions.xml", "credits.xml",
// "achievements_level_world_only.xml"; then the achievement definitions "achievements.xml" and the
// editor's "categories.xml",
// "editor_templates.xml", "editor_tutorials.xml" and "editor_objectgroups.xml", which may be
// missing.
class GameData {
public:
    // The text of "Items.json" goes to the power-up definitions, which live above this library and
    // install their reader here at start-up; it returns false for text it cannot read. Without one
    // installed, the text only has to be well-formed JSON.
    using ItemDefinitionsLoader = std::function<bool(const char* text, size_t length)>;
    static void setItemDefinitionsLoader(ItemDefinitionsLoader loader);

    // The sound's set-up takes the master volume from the player's save, which lives above this
    // library and installs its reader here (without one: full volume), and makes its mixer
    // through the factory (without one: OpenAL Soft's default device, or a silent mixer when
    // there is none). Tests install the null mixer.
    static void setSoundVolumeSource(std::function<float()> source);
    static void setAudioBackendFactory(platform::EventSystem::BackendFactory factory);

    // The one instance, created on first use.
    static GameData* instance();
    // Deletes the instance (the application object does at its end) and releases the sound;
    // the documents stay.
    static void destroyInstance();
    ~GameData();

    // Reads and parses every file and fills the members. A UTF-8 byte-order mark is skipped. A
    // duplicate id is logged and the later element wins; elements without "id" are left out. A
    // required file that is missing or not well-formed stops the load: one log line names it,
    // loadError() keeps that text, and the result is false. An optional file that is missing or
    // not well-formed leaves its document empty.
    bool load();
    // Why the last load failed; empty after a load that succeeded.
    const std::string& loadError() const { return m_loadError; }

    // The graphic of backgroundDefinitions at theme position × 100000 + graphic id; null when none.
    XmlNode* findBackground(int32_t themePosition, int32_t graphicId) const;
    // The first theme of background.xml whose "id" (absent: 0) is the given one; null when none.
    XmlNode* findTheme(int32_t themeId) const;
    XmlDocument& avatarsDocument() const;
    // The definition of the obstacle id. An id without one gets the first definition of
    // obstacleDefinitionsRoot, so that the object still shows; null (and a log line) only when
    // there is no definition at all.
    XmlNode* obstacleNode(int32_t obstacleId) const;

    std::map<int32_t, XmlNode*> obstacleDefinitions;   // by "id", from "rest" of obstacles.xml
    std::map<int32_t, XmlNode*> backgroundDefinitions; // by theme position × 100000 + graphic id
    std::map<int32_t, XmlNode*> emitterDefinitions;    // by "id", from "background" of particle_effects.xml
    std::map<int32_t, XmlNode*> propertyDefinitions;   // by "id", from object_properties.xml
    // Index the parsed "background.xml" and the "rest" of "obstacles.xml" into the maps above (the
    // load does; the tools that parse only these files call them). Ids below 0 are left out.
    void fillBackgroundDefinitions();
    void fillObstacleDefinitions();
    // For each property id, the position of its element among all property elements of the file,
    // those without an id included.
    std::map<int32_t, int32_t> propertyOrder;

    // The sound. The event system and the project "QuillowSoundEvents" (from
    // "audio/QuillowSoundEvents.json") exist from initSound to shutdownSound; the project is null
    // when it could not be loaded, and then everything that plays sound plays nothing. Set-up
    // runs once until the next release. Every failure is logged and leaves the game silent.
    void initSound();
    void shutdownSound();
    // Once per frame: the fade, then the volume, pitch and pause of "master", "playcategory" and
    // "timescape", then the event system's own update. Nothing without a "master" category.
    void updateSound();
    // Stops every event of the project (at once when immediate); NotFound without a project.
    platform::AudioResult stopAllEvents(bool immediate);
    // Loads (frees) the samples of a group and of all its subgroups; nothing for a null group.
    void loadGroupData(platform::GroupHandle group);
    void freeGroupData(platform::GroupHandle group);
    static bool soundInitialised();

    platform::EventSystem* eventSystem = nullptr;
    platform::EventProject* eventProject = nullptr;
    // The microphone level is being used; nothing sets it on the desktop.
    bool voiceInput = false;

    // Mixing state of the sound: the "playcategory" volume before the fade and its pitch in
    // octaves, the pauses of "playcategory" and "timescape", the "master" volume, and the fade out.
    float playVolume = 1.0f;
    float pitch = 0.0f;
    bool playPaused = false;
    bool timeScapePaused = false;
    float masterVolume = 1.0f;
    bool fadingOut = false;
    float fadeFactor = 1.0f;

    // The "player" element of gameplay.xml; an absent attribute reads as 0 (and is logged).
    float playerGravity = 0.0f;
    float playerLinearDamping = 0.0f;
    float playerAngularDamping = 0.0f;
    float playerUpForce = 0.0f;
    // The main menu's hidden gesture sets it; the options screen then offers the developer menu.
    bool developerMenu = false;
    // The children of "mp_ui_colors" in gameplay.xml, in file order; slots without one are black,
    // children past the fifth are left out.
    std::array<Color3B, 5> multiplayerColors{};
    // The colour of player index 0 to 3 on the multiplayer screens; black for any other index.
    Color3B playerColour(int32_t index) const {
        return index >= 0 && index < 4 ? multiplayerColors[static_cast<size_t>(index)] : Color3B{};
    }

private:
    GameData() = default;

    bool loadFile(const char* name, XmlDocument& document, bool required);
    bool loadItemDefinitions();
    bool fail(const std::string& message);
    void readPlayerConstants();
    void fillPropertyDefinitions();
    void readMultiplayerColors();

    std::string m_loadError;
};

// Logs every id of the "edges" of obstacles.xml (absent: 0) that an earlier edge already has.
void checkEdgeIds();

// For tests: deletes the instance, empties every document, frees the texts they were parsed from,
// clears obstacleDefinitionsRoot and removes the installed item loader.
void resetGameData();
