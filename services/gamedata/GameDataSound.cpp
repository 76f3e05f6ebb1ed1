// The sound part of GameData: set-up and release of the event system and the per-frame mixing.
#include "services/gamedata/GameData.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "platform/NullAudioBackend.h"
#include "platform/OpenAlAudioBackend.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kProjectFile = "audio/QuillowSoundEvents.json";
constexpr const char* kProjectName = "QuillowSoundEvents";
constexpr const char* kLoadedGroups[] = {"Objects", "Player", "Menu", "Multiplayer", "CUEsounds"};
constexpr int kInitAttempts = 10;
constexpr int kMaxEvents = 1024;

bool s_soundInitialised = false;
std::function<float()> s_soundVolumeSource;
platform::EventSystem::BackendFactory s_backendFactory;

std::unique_ptr<platform::AudioBackend> defaultBackend(const platform::LowLevelSettings& settings) {
    std::string error;
    if (auto backend = platform::OpenAlAudioBackend::open(settings.rate, &error)) {
        return backend;
    }
    engine::engineLog("audio: %s; the game stays silent.", error.c_str());
    return std::make_unique<platform::NullAudioBackend>();
}

} // namespace

void GameData::setSoundVolumeSource(std::function<float()> source) {
    s_soundVolumeSource = std::move(source);
}

void GameData::setAudioBackendFactory(platform::EventSystem::BackendFactory factory) {
    s_backendFactory = std::move(factory);
}

bool GameData::soundInitialised() {
    return s_soundInitialised;
}

GameData::~GameData() {
    shutdownSound();
}

void GameData::initSound() {
    if (s_soundInitialised) {
        return;
    }
    s_soundInitialised = true;
    const float chosen = s_soundVolumeSource ? s_soundVolumeSource() : 1.0f;
    // A damaged save's volume is brought back within 0..1 (full volume for one that is no number).
    masterVolume = std::isfinite(chosen) ? std::clamp(chosen, 0.0f, 1.0f) : 1.0f;

    eventSystem = new platform::EventSystem(s_backendFactory ? s_backendFactory : defaultBackend);
    eventSystem->setLogger([](const std::string& text) { engine::engineLog("audio: %s", text.c_str()); });
    eventSystem->setDSPBufferSize(512, 4);
    int32_t rate = 0;
    int32_t outputChannels = 0;
    eventSystem->getSoftwareFormat(&rate, &outputChannels);
    eventSystem->setSoftwareFormat(44100, 0);
    platform::AudioResult result = platform::AudioResult::NotInitialised;
    for (int attempt = 0; attempt < kInitAttempts && result != platform::AudioResult::Ok; ++attempt) {
        result = eventSystem->init(kMaxEvents);
    }
    if (result != platform::AudioResult::Ok) {
        engine::engineLog("audio: the event system did not start; the game stays silent.");
    }
    eventSystem->set3DNumListeners(1);

    // Samples are named relative to the project file's folder.
    engine::FileUtils* files = engine::FileUtils::instance();
    std::string projectPath = files->fullPathForFilename(kProjectFile);
    size_t separator = projectPath.find_last_of("\\/");
    eventSystem->setMediaPath(
        (separator == std::string::npos ? std::string() : projectPath.substr(0, separator)) + "/");
    eventSystem->setSampleResolver([projectPath](const std::string& name) {
        return engine::FileUtils::instance()->resolveDataName(name, projectPath);
    });

    std::optional<engine::Data> bytes = files->getFileData(kProjectFile, "rb");
    bool loaded = false;
    if (!bytes) {
        engine::engineLog("audio: %s is missing; the game stays silent.", kProjectFile);
    } else if (eventSystem->load(reinterpret_cast<const char*>(bytes->data()), bytes->size()) !=
               platform::AudioResult::Ok) {
        engine::engineLog("audio: %s cannot be read; the game stays silent.", kProjectFile);
    } else {
        loaded = true;
    }

    if (!isPoorPerformanceDevice()) {
        platform::ReverbSettings reverb;
        if (eventSystem->getReverbPreset("Forest", &reverb) == platform::AudioResult::Ok) {
            eventSystem->setReverbProperties(&reverb);
        }
    }

    if (eventSystem->getProject(kProjectName, &eventProject) == platform::AudioResult::Ok) {
        for (const char* name : kLoadedGroups) {
            platform::GroupHandle group;
            eventProject->getGroup(name, true, &group);
            loadGroupData(group);
        }
    } else if (loaded) {
        engine::engineLog("audio: %s holds no project \"%s\"; the game stays silent.", kProjectFile,
                          kProjectName);
    }
    voiceInput = false;
}

void GameData::shutdownSound() {
    if (!s_soundInitialised) {
        return;
    }
    s_soundInitialised = false;
    if (eventProject) {
        eventSystem->releaseProject();
        eventProject = nullptr;
    }
    delete eventSystem;
    eventSystem = nullptr;
}

void GameData::updateSound() {
    fadeFactor = fadingOut ? fadeFactor * 0.9f : 1.0f;
    platform::EventCategory* master = eventSystem ? eventSystem->getCategory("master") : nullptr;
    if (!master) {
        return;
    }
    master->setVolume(masterVolume);
    if (platform::EventCategory* play = master->child("playcategory")) {
        play->setVolume(playVolume * fadeFactor);
        play->setPitch(pitch, platform::PitchUnits::Octaves);
        play->setPaused(playPaused);
        if (platform::EventCategory* timeScape = play->child("timescape")) {
            timeScape->setPaused(timeScapePaused);
        }
    }
    eventSystem->update();
}

platform::AudioResult GameData::stopAllEvents(bool immediate) {
    if (!eventProject) {
        return platform::AudioResult::NotFound;
    }
    return eventProject->stopAllEvents(immediate);
}

void GameData::loadGroupData(platform::GroupHandle group) {
    if (!group || !eventSystem) {
        return;
    }
    eventSystem->loadEventData(group);
    int32_t count = 0;
    eventSystem->getNumGroups(group, &count);
    for (int32_t i = 0; i < count; ++i) {
        platform::GroupHandle child;
        eventSystem->getGroupByIndex(group, i, true, &child);
        loadGroupData(child);
    }
}

void GameData::freeGroupData(platform::GroupHandle group) {
    if (!group || !eventSystem) {
        return;
    }
    eventSystem->freeEventData(group);
    int32_t count = 0;
    eventSystem->getNumGroups(group, &count);
    for (int32_t i = 0; i < count; ++i) {
        platform::GroupHandle child;
        eventSystem->getGroupByIndex(group, i, false, &child);
        freeGroupData(child);
    }
}
