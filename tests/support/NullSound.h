#pragma once

#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "platform/NullAudioBackend.h"
#include "services/gamedata/GameData.h"
#include "services/user/DeviceProfile.h"

#include <string>
#include <vector>

// GameData's sound over the recording null mixer, with the data folder's root (ending in "/") as
// the only search path. It records the engine's log and counts the mixers made; at its end the
// sound is released and nothing of it is left installed.
class NullSound {
public:
    explicit NullSound(const std::string& dataRoot) {
        resetGameData();
        engine::setEngineLogSink([this](const char* line) { log.emplace_back(line); });
        engine::FileUtils::purgeFileUtils();
        engine::FileUtils::instance()->setSearchPaths({dataRoot});
        GameData::setAudioBackendFactory([this](const platform::LowLevelSettings& settings) {
            auto mixer = std::make_unique<platform::NullAudioBackend>();
            backend = mixer.get();
            mixRate = settings.rate;
            ++mixersMade;
            return mixer;
        });
    }
    ~NullSound() {
        GameData::destroyInstance();
        GameData::setAudioBackendFactory(nullptr);
        GameData::setSoundVolumeSource(nullptr);
        DeviceProfile::instance().performanceClass = 3;
        resetGameData();
        engine::FileUtils::purgeFileUtils();
        engine::setEngineLogSink(nullptr);
    }
    NullSound(const NullSound&) = delete;
    NullSound& operator=(const NullSound&) = delete;

    GameData& data() { return *GameData::instance(); }
    platform::EventSystem& system() { return *GameData::instance()->eventSystem; }

    platform::NullAudioBackend* backend = nullptr;
    int32_t mixRate = 0;
    int mixersMade = 0;
    std::vector<std::string> log;
};
