// The services configuration on arbitrary text, read from the user folder's "services.ini" as the
// program reads it at start, then used as the program uses it: the store of this machine made for the
// user it names and started, and the names of that user's files. A transfer limit outside 1 s to a
// day never gets through, the store user is never 0, a connect-to entry is one word, and every user
// file name made from the user id stays a plain name inside the user folder.
#include "services/config/ServiceConfig.h"

#include "fuzz/FuzzTempFolder.h"
#include "services/social/AchievementCache.h"
#include "services/store/LocalStore.h"
#include "services/user/UserFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // services.ini lies one folder above "data/".
    const std::string file = (FuzzTempFolder::userData().parent_path() / "services.ini").string();
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    const ServiceConfig config = loadServiceConfig();
    const long deadline = config.transport.transferDeadlineMs;
    if (config.storeUserId == 0 || deadline < 1000 || deadline > 86400L * 1000)
        __builtin_trap();
    for (const std::string& entry : config.transport.connectTo)
        if (entry.empty() || entry.find_first_of(" \t\r\n") != std::string::npos)
            __builtin_trap();

    // The store starts without touching a file, as a store that is not persistent must.
    LocalStore store(config.storeUserId, config.storePersonaName, false);
    store.init();
    if (store.userId() != config.storeUserId || store.personaName() != config.storePersonaName)
        __builtin_trap();
    int32_t value = 0;
    store.setStat("s_playTime", 1);
    store.getStat("s_playTime", value);
    const std::string id = std::to_string(config.storeUserId);
    for (const std::string& name :
         {store.storeFileName(), store.cloudFileName("save.bin"), AchievementCache::fileName(id)})
        if (!isPlainUserFileName(name))
            __builtin_trap();
    store.shutdown();
    return 0;
}
