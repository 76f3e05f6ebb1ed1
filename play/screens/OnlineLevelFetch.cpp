#include "play/screens/OnlineLevelFetch.h"

#include "online/service/OnlineLevel.h"

bool OnlineLevelFetch::isOnlinePackLevel(const OnlineLevel& level) {
    return level.packId >= 4 && level.levelId > 999999 && !level.thumbnailUrl.empty() && !level.dataUrl.empty() &&
           !level.localLevelFile.empty();
}

OnlineLevelFetch::Result OnlineLevelFetch::start(ServerCallbackListener*, OnlineLevel& level, std::string&) {
    if (!isOnlinePackLevel(level)) {
        return notOnlinePackLevel;
    }
    return notOnlinePackLevel;
}

bool OnlineLevelFetch::isValidLevel(const unsigned char*, uint32_t) {
    return false;
}

bool OnlineLevelFetch::storeLocalCopy(const OnlineLevel&, const unsigned char*, uint32_t) {
    return false;
}
