// The save file on arbitrary bytes (a cloud copy comes from another machine), first through its
// format reader: whatever it reads, writing that progress gives 182 bytes plus 18 per level record,
// and those bytes read back whole, with matching checksums, and write again to the same bytes.
//
// Then as the program meets it: "save_1.bin" in the user folder, loaded by the save manager with
// the sample's level lists (the upgrades, the fix-ups, the recount of progress), asked what the menus
// ask, and synchronised with a cloud copy holding the same progress (the merge, the recount again,
// the save). The merge never loses progress a record held, and the progress the manager writes reads
// back to itself: the recount has nothing more to do.
#include "save/format/SaveCloudValues.h"
#include "save/format/SaveFile.h"
#include "save/progress/SaveManager.h"

#include "fuzz/FuzzTempFolder.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameData.h"
#include "tests/support/CloudValuesPlatform.h"

#include "engine/core/files/FileUtils.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

void checkFormat(std::span<const unsigned char> input, SaveData& read) {
    readSaveFile(input, read);
    // The reserved word is written as held but read back only from the old layouts 12 to 14.
    SaveData held = read;
    held.global.reserved = 0;
    std::vector<unsigned char> written = writeSaveFile(held);
    if (written.size() != saveFileMinimumSize + saveLevelEntrySize * held.levels.size())
        __builtin_trap();
    SaveData again;
    SaveReadResult result = readSaveFile(written, again);
    if (result.checksumFailed || result.stoppedAtUnknownLayout || result.cut || result.wrongMagic)
        __builtin_trap();
    // What the writer wrote reads back to the same bytes (compared as bytes: a volume may be NaN).
    if (writeSaveFile(again) != written)
        __builtin_trap();
}

// No record lost a completion bit, a best clone count or a best time in the merge (the two levels
// whose wrong clone counts the merge mends aside).
void checkNothingLost(const SaveData& before, const SaveData& after) {
    for (const auto& [id, record] : before.levels) {
        auto found = after.levels.find(id);
        if (found == after.levels.end())
            __builtin_trap();
        const SaveLevelRecord& merged = found->second;
        if ((merged.flags & record.flags) != record.flags || merged.bestTime > record.bestTime)
            __builtin_trap();
        if (id != 434 && id != 435 && merged.bestClones < record.bestClones)
            __builtin_trap();
    }
}

void askTheMenus(SaveManager& manager) {
    for (bool coop : {false, true}) {
        const int32_t pack = manager.firstIncompletePack(coop, true);
        manager.unlockedStages(pack, coop);
        manager.packToShow(coop, !coop);
    }
    manager.nextLevelToPlay();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzTempFolder::userData();
    // The error box about a damaged save is the program's answer, not one to wait on.
    platform::setMessageBoxRecorder([](const char*, const char*) {});
#ifdef QUILLOW_SAMPLE_DATA
    engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
    GameData::instance()->load();
#endif
    // The achievements go nowhere: the recounts report every one of them.
    SaveManager::reportAchievement = [](const std::string&, int32_t, bool) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    std::copy(data, data + size, bytes.get());
    const std::span<const unsigned char> input(bytes.get(), size);
    SaveData read;
    checkFormat(input, read);

    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(SaveManager::localFileName(), bytes.get(), size);
    saveCorrupted = false;
    SaveManager manager;
    manager.load();
    askTheMenus(manager);

    // A signed-in platform whose cloud values are those of the save.
    CloudValuesPlatform cloud;
    addSaveCloudValues(read, cloud.values);
    theSocialPlatform = &cloud;
    const SaveData before = manager.data();
    manager.onCloudSynced(false);
    theSocialPlatform = nullptr;
    checkNothingLost(before, manager.data());
    askTheMenus(manager);

    const std::vector<unsigned char> written = manager.writeFile();
    SaveManager again;
    const SaveReadResult result = again.readFile(written);
    if (result.damaged() || result.changed)
        __builtin_trap();
    // The same progress (the reserved word, which only the old layouts read back, aside).
    SaveData held = manager.data();
    SaveData readBack = again.data();
    held.global.reserved = readBack.global.reserved = 0;
    if (writeSaveFile(held) != writeSaveFile(readBack))
        __builtin_trap();
    return 0;
}
