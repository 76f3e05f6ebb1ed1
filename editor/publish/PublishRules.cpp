/*
 * Checks what the publish flow needs to know about a level and turns it into plain values: problem
 * codes, yes or no answers, a fraction, a map of texts and a picture name. The functions are
 * independent, keep no state and only read the world they are given, so they can be called in any
 * order. Progress and statistics are worked out afresh on each call by walking the world's lists.
 */
#include "editor/publish/PublishRules.h"

#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/util/TextFormat.h"

namespace publish_rules {

// The first failing check decides the result, so length goes before content: "MY LEVEL 7" has 10
// characters and gives 2, while "MY LEVEL NUMBER 12" has 18 and gives 1.
int32_t levelNameProblem(const std::string& name) {
    const int length = utf8Length(name.c_str());
    if (length < kNameMinimum)
        return 0;
    if (length > kNameMaximum)
        return 1;
    // Both searches are case-sensitive; the default name counts only at the very start.
    if (name.find("MY LEVEL") == 0 || name.find("(COPY)") != std::string::npos)
        return 2;
    return kNameValid;
}

bool nicknameLengthAccepted(const std::string& name) {
    const int length = utf8Length(name.c_str());
    return length >= kNameMinimum && length <= kNameMaximum;
}

bool frameRateTooLow(float average, bool poorDevice) {
    if (average < 0.0f)
        return false;
    // The comparison is strict, so an average of exactly 30, or 15 on a poor device, passes.
    return average < (poorDevice ? 15.0f : 30.0f);
}

std::optional<float> playProgress(const World& world) {
    if (world.checkpoints().list().empty() || !world.checkpoints().endPoint())
        return std::nullopt;
    const float start = world.checkpoints().list().front()->position().x;
    const float end = world.checkpoints().endPoint()->position().x;
    // Written as a negation so that a NaN distance is turned away too, along with the zero that
    // would break the division below.
    if (!(end - start > 0.0f))
        return std::nullopt;
    float furthest = -1e38f;
    for (const Player& player : world.m_players)
        for (const q::GameObject* avatar : player.avatars)
            if (avatar && avatar->position().x > furthest)
                furthest = avatar->position().x;
    // Not clamped: with the start at 10 and the end at 110, an avatar at 60 gives 0.5, one at 0
    // gives -0.1 and one at 120 gives 1.1.
    return (furthest - start) / (end - start);
}

std::map<std::string, std::string> levelStatistics(const World& world, const EditorCounts& counts) {
    int32_t speed = 0, rollers = 0, bouncy = 0, sticky = 0, time = 0, clones = 0;
    for (const q::GameObject* item : world.m_items) {
        if (!item)
            continue;
        switch (item->kind()) {
        case 2:
            ++speed;
            break;
        case 8:
        case 9:
            ++rollers;
            break;
        case 4:
            ++bouncy;
            break;
        case 5:
            ++sticky;
            break;
        case 6:
        case 7:
            ++time;
            break;
        case 10:
            ++clones;
            break;
        case 11:
            // An item of this kind counts as ten clones: three of kind 10 and one of kind 11 make
            // 13.
            clones += 10;
            break;
        default:
            break;
        }
    }
    auto text = [](size_t value) { return std::to_string(value); };
    std::map<std::string, std::string> meta;
    meta["createUndoCount"] = std::to_string(counts.snapshotsPushed);
    meta["testLevelCount"] = std::to_string(counts.testPlays);
    meta["backgroundLayerChangeCount"] = std::to_string(counts.backgroundEdits);
    meta["checkpoints"] = text(world.checkpoints().list().size());
    // Portals come in pairs.
    meta["portals"] = text(world.m_portals.all.size() / 2);
    meta["timescapes"] = text(world.m_timeScapes.all.size());
    meta["blowvacuums"] = text(world.m_blowVacuums.all.size());
    meta["gravityChangers"] = text(world.m_gravityChangers.all.size());
    meta["magnets"] = text(world.m_magnets.all.size());
    meta["emitter"] = text(world.m_objectEmitters.all.size());
    meta["lasers"] = text(world.m_lasers.all.size());
    meta["labels"] = text(world.m_labels.size());
    meta["cubeAvatar"] = std::to_string(world.levelInfo() ? world.levelInfo()->avatarLook() : 0);
    meta["speedItems"] = std::to_string(speed);
    meta["rollerItems"] = std::to_string(rollers);
    meta["bouncyItems"] = std::to_string(bouncy);
    meta["stickyItems"] = std::to_string(sticky);
    meta["timeItems"] = std::to_string(time);
    meta["maxClones"] = std::to_string(clones);
    return meta;
}

const char* publishedPictureName(GameMode gameMode) {
    if (gameMode == GameMode::SinglePlayer)
        return "mySP_0.jpg";
    if (gameMode == GameMode::Coop)
        return "myCOOP_0.jpg";
    return "myMP_0.jpg";
}

} // namespace publish_rules
