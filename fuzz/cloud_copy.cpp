// The save's cloud copy on arbitrary bytes, as the store's platform meets it when the cloud is
// synchronised: the store's cloud file ("cloud_1_steamsave_1.bin" of the local store) is copied into
// the cache folder whole, and a save manager of its own reads that copy for the cloud values of the
// progress merge. The copy holds the cloud file's bytes, and the values are those the save reader
// gives for them, also when the copy is read a second time.
#include "online/store/SocialPlatformStore.h"
#include "save/format/SaveCloudValues.h"
#include "save/progress/SaveManager.h"
#include "services/social/CloudSyncListener.h"
#include "services/store/LocalStore.h"

#include "engine/core/files/FileUtils.h"
#include "fuzz/FuzzTempFolder.h"
#include "platform/MessageBox.h"
#include "services/gamedata/GameData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

struct Ready : CloudSyncListener {
    void onCloudDataReady() override { ++calls; }
    int calls = 0;
};

// Compared as bytes: a value may be NaN.
bool sameValues(const std::map<std::string, float>& a, const std::map<std::string, float>& b) {
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->first != y->first || std::memcmp(&x->second, &y->second, sizeof(float)) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzTempFolder::userData();
    platform::setMessageBoxRecorder([](const char*, const char*) {});
#ifdef QUILLOW_SAMPLE_DATA
    engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
    GameData::instance()->load();
#endif
    SaveManager::reportAchievement = [](const std::string&, int32_t, bool) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    LocalStore store(1, "Player");
    store.init();
    SocialPlatformStore platform(store, {});
    FuzzTempFolder::writeUserFile("cloud_1_" + platform.cloudFileName(), data, size);

    Ready ready;
    if (!platform.syncCloud(ready) || ready.calls != 1)
        __builtin_trap();
    const std::filesystem::path copy =
        FuzzTempFolder::userData().parent_path() / "cache" / platform.cloudFileName();
    std::ifstream in(copy, std::ios::binary);
    const std::vector<unsigned char> copied{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    if (copied != std::vector<unsigned char>(data, data + size))
        __builtin_trap();

    // A copy that fails its checks gives no values (it is kept aside); any other gives what a reader
    // of its own finds in it.
    SaveManager reader;
    const SaveReadResult read = reader.readCopy(std::span<const unsigned char>(data, size));
    std::map<std::string, float> expected;
    if (!read.checksumFailed && !read.wrongMagic)
        addSaveCloudValues(reader.data(), expected);
    if (!sameValues(platform.cloudValues(), expected))
        __builtin_trap();
    int32_t length = -1;
    if (!platform.cloudInt(platform.cloudFileName(), length) || length != static_cast<int32_t>(size))
        __builtin_trap();

    const std::map<std::string, float> first = platform.cloudValues();
    platform.buildCloudValues();
    if (!sameValues(platform.cloudValues(), first))
        __builtin_trap();
    return 0;
}
