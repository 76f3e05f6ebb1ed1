#include "online/store/SocialPlatformStart.h"

#include "online/store/SocialPlatformStore.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/AchievementsListener.h"
#include "services/start/StartState.h"
#include "services/store/StorePlatform.h"

#include <memory>

namespace {

std::unique_ptr<AchievementCache> ownedCache;
std::unique_ptr<SocialPlatformStore> ownedPlatform;

} // namespace

void initSocialPlatform(AchievementsListener* listener, const std::vector<std::string>& achievementIds) {
    StorePlatform* store = theStorePlatform();
    if (!theAchievementCache) {
        ownedCache = std::make_unique<AchievementCache>();
        theAchievementCache = ownedCache.get();
    }
    theAchievementCache->setDefinitions(achievementIds);
    // The cache is the store user's: without a store it stays in memory under the default user.
    theAchievementCache->load(store ? std::to_string(store->userId()) : "1");

    achievementTotal = static_cast<int32_t>(achievementIds.size());
    completedAchievementCount = theAchievementCache->countCompleted();
    theAchievementsListener = listener;

    if (!store)
        return;
    ownedPlatform = std::make_unique<SocialPlatformStore>(*store, achievementIds);
    theSocialPlatform = ownedPlatform.get();
    platformKind = 10;
    if (!theSocialPlatform->isSignedIn())
        return;
    theAchievementCache->resetScoreStates();
    // The cloud copy is merged (or, without a usable local save, restored) before anything can save
    // and upload over it.
    startSave().startCloudSync(false);
}

void shutdownSocialPlatform() {
    if (theSocialPlatform == ownedPlatform.get())
        theSocialPlatform = nullptr;
    ownedPlatform.reset();
    if (theAchievementCache == ownedCache.get())
        theAchievementCache = nullptr;
    ownedCache.reset();
}
