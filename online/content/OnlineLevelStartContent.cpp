/*
 * Passes what a level start asks for on to the single OnlineContent store, which is looked up anew
 * on each call. The class adds no fields of its own, so a change made through it is at once
 * visible to everyone who uses the store. Session, level data and the chosen rating come from the
 * store directly, while ratings and played levels go through its community progress.
 */
#include "online/content/OnlineLevelStartContent.h"

#include "online/content/OnlineContent.h"

namespace {

OnlineContent& store() {
    return OnlineContent::instance();
}

} // namespace

// Built on the first call; building it does not touch the store.
OnlineLevelStartContent& OnlineLevelStartContent::instance() {
    static OnlineLevelStartContent content;
    return content;
}

OnlineLevel& OnlineLevelStartContent::sessionLevel() {
    return store().currentLevel();
}

const ByteBuffer& OnlineLevelStartContent::sessionLevelData() const {
    return store().levelData();
}

void OnlineLevelStartContent::setSessionLevelData(const ByteBuffer& bytes) {
    store().setLevelData(bytes);
}

uint32_t OnlineLevelStartContent::currentFeedFilterBits() const {
    return static_cast<uint32_t>(store().session().currentFeed.filterBits);
}

// This is the store's own list, not a copy: what the caller adds or removes changes the store.
std::vector<std::string>& OnlineLevelStartContent::pendingShortIds() {
    return store().pendingShortIds;
}

bool OnlineLevelStartContent::ratingChosen() const {
    return store().ratingChosen != 0;
}

// Resets the flag alone. The two chosen values stay in the store, so chosenFun and
// chosenDifficulty still return the old numbers; ask ratingChosen first.
void OnlineLevelStartContent::clearRatingChosen() {
    store().ratingChosen = 0;
}

// Slot 0 holds fun and slot 1 difficulty; whoever fills chosenRatings has to keep that order.
float OnlineLevelStartContent::chosenFun() const {
    return store().chosenRatings[0];
}

float OnlineLevelStartContent::chosenDifficulty() const {
    return store().chosenRatings[1];
}

float OnlineLevelStartContent::communityLevelRating(const std::string& levelId, bool difficulty) const {
    // Both values start at -1, so a lookup that writes nothing gives -1 rather than a rating of 0.
    float fun = -1.0f;
    float difficultyValue = -1.0f;
    store().communityProgress().communityLevelRating(levelId, fun, difficultyValue);
    return difficulty ? difficultyValue : fun;
}

void OnlineLevelStartContent::setCommunityLevelRating(const std::string& levelId, float fun,
                                                      float difficulty) {
    store().communityProgress().setCommunityLevelRating(levelId, fun, difficulty);
}

void OnlineLevelStartContent::recordCommunityLevelPlayed(const OnlineLevel& level, GameMode mode) {
    store().communityProgress().recordCommunityLevelPlayed(level.serviceLevelId, level.shortId,
                                                           level.timestampText, mode);
}

int32_t OnlineLevelStartContent::playedCommunityLevelCount() const {
    return store().communityProgress().playedCommunityLevelCount();
}

void OnlineLevelStartContent::saveCommunityProgress(bool force) {
    store().communityProgress().saveCommunityProgress(force);
}

// Assigning a fresh object puts every field back to its initial value, including fields added
// later.
void OnlineLevelStartContent::resetFrameRateStatistics() {
    store().frameRateStatistics = FrameRateStatistics();
}

bool OnlineLevelStartContent::isOnlineLevel(int32_t levelId, GameMode mode) const {
    return store().isOnlineLevel(levelId, mode);
}

bool OnlineLevelStartContent::fillOnlineMpLevel(int32_t levelId, OnlineLevel& level) const {
    return store().fillOnlineMpLevel(level, levelId);
}

void OnlineLevelStartContent::applyOnlineLevelName(World& world, GameMode mode, int32_t levelId,
                                                   const OnlineLevel& level) {
    // Only the pack id of the level is handed on; its other fields have no influence here.
    store().applyOnlineLevelName(&world, mode, levelId, level.packId);
}

bool OnlineLevelStartContent::applyOnlineLevelMissions(World& world, int32_t levelId,
                                                       const OnlineLevel& level) {
    return store().applyOnlineLevelMissions(&world, levelId, level.packId);
}
