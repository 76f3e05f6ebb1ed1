#include "play/screens/LevelEndOverlay.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "online/content/LevelStartContent.h"
#include "online/http/HttpClient.h"
#include "online/service/OnlineLevel.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/OnlineLevelFetch.h"
#include "play/screens/SceneRouter.h"
#include "play/screens/SessionLevel.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kMapCue = 133;
// The pack id of the online ring, and the dots that pack adds to its levels.
constexpr int32_t kOnlinePack = 4;
constexpr int32_t kOnlineExtraDots = 40;
constexpr float kPi = std::numbers::pi_v<float>;

const char* const kDotFrame = "UI Assets/meta-basic.png";
const char* const kPortalFrame = "UI Assets/meta-portal.png";
const char* const kGlowFrame = "UI Assets/meta-glow.png";

struct RingPack {
    int32_t id;
};

// The packs of the rings in drawing order: the list's third, fourth, first and second (those it
// has), then the online pack or the placeholder.
std::vector<RingPack> ringPacks(const LevelMapFocus& focus) {
    std::vector<const XmlNode*> packs;
    for (const XmlNode* pack =
             firstChildElement(levelModeList(focus.coop ? "coop_levels" : "sp_levels"), "pack");
         pack; pack = nextSiblingElement(pack, "pack"))
        packs.push_back(pack);
    std::vector<RingPack> order;
    for (size_t index : {size_t{2}, size_t{3}, size_t{0}, size_t{1}})
        if (index < packs.size())
            order.push_back(RingPack{xmlIntAttribute(packs[index], "id", 0)});
    if (focus.coop)
        return order;
    if (const XmlNode* online = onlineLevelModeList("sp_levels")) {
        const XmlNode* last = nullptr;
        for (const XmlNode* pack = firstChildElement(online, "pack"); pack;
             pack = nextSiblingElement(pack, "pack"))
            last = pack;
        if (last)
            order.push_back(RingPack{xmlIntAttribute(last, "id", 0)});
    } else if (focus.mode == GameMode::SinglePlayer) {
        order.push_back(RingPack{kOnlinePack});
    }
    return order;
}

} // namespace

int32_t levelMapFade(int32_t dotCount, int32_t k) {
    const int32_t step = dotCount == 40 ? 4 : 10;
    return std::max(0, 40 - k * step);
}

std::vector<LevelMapRing> levelMapRings(const LevelMapFocus& focus, const engine::Size& view,
                                        const SaveManager& progress) {
    std::vector<LevelMapRing> rings;
    const engine::Point centre(view.width / 2.0f, view.height / 2.0f);
    int32_t ringIndex = 0;
    for (const RingPack& pack : ringPacks(focus)) {
        LevelMapRing ring;
        ring.packId = pack.id;
        ring.online = pack.id >= kOnlinePack;
        ring.radius = static_cast<float>((focus.coop ? 125 : 75) + 50 * ringIndex++);
        const int32_t n =
            levelCountInPack(pack.id, focus.coop) + (pack.id == kOnlinePack ? kOnlineExtraDots : 0);
        if (n <= 0) {
            // A pack without levels keeps its place among the rings but draws no dots.
            rings.push_back(std::move(ring));
            continue;
        }
        const float step = (2.0f * kPi - 0.1f) / static_cast<float>(n);
        const bool focusRing = pack.id == focus.packId;
        const int32_t reached = focusRing ? 0 : progress.levelsReachedInPack(pack.id, focus.coop);
        const int32_t last = n - 1;
        for (int32_t j = 0; j < n; ++j) {
            LevelMapDot dot;
            dot.portal = j == last;
            const float angle =
                dot.portal ? kPi / 2.0f : kPi / 2.0f - 0.05f - static_cast<float>(j + 1) * step;
            dot.position = engine::Point(centre.x + ring.radius * std::cos(angle),
                                         centre.y + ring.radius * std::sin(angle));
            bool completed = false;
            if (ring.online) {
                const int32_t levelId = downloadedLevelIdAt(pack.id, j, focus.coop);
                completed = levelId > 0 && progress.isLevelCompleted(levelId);
            }
            dot.onlineCompleted = ring.online && completed;
            const bool onlineOpen = ring.online && !completed;
            if (focusRing) {
                const int32_t w = focus.position;
                if (dot.portal && w != last)
                    dot.opacity = dot.onlineCompleted ? 255 : 40;
                else if (j > w)
                    dot.opacity = dot.onlineCompleted ? 255 : levelMapFade(n, j - w);
                else if (j == w)
                    dot.opacity = 40;
                else
                    dot.opacity = onlineOpen ? 40 : 255;
            } else if (dot.portal && reached < last) {
                dot.opacity = dot.onlineCompleted ? 255 : 40;
            } else if (reached == 0) {
                dot.opacity = dot.onlineCompleted ? 255 : levelMapFade(n, j);
            } else if (j >= reached) {
                dot.opacity = dot.onlineCompleted ? 255 : levelMapFade(n, j - reached - 1);
            } else {
                dot.opacity = onlineOpen ? 40 : 255;
            }
            ring.dots.push_back(dot);
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

LevelEndOverlay* LevelEndOverlay::create(World* world, bool showMap) {
    return engine::initAndAutorelease(new LevelEndOverlay,
                                      [&](LevelEndOverlay* o) { return o->initWithWorld(world, showMap); });
}

bool LevelEndOverlay::initWithWorld(World* world, bool showMap) {
    if (!Layer::init())
        return false;
    m_world = world;
    m_showMap = showMap;
    setKeypadEnabled(true);
    const engine::Size size = engine::engineWindowSize();
    const engine::Color4B black{0, 0, 0, 255};
    engine::LayerColor* base = engine::LayerColor::createWithSize(black, size.width, size.height);
    engine::LayerColor* cover = engine::LayerColor::createWithSize(black, size.width, size.height);
    if (!base || !cover)
        return false;
    addChildWithZ(base, 0);
    cover->setPosition(engine::Point(0.0f, 0.0f));
    addChildWithZ(cover, kCoverZ);
    m_cover = cover;
    if (m_showMap)
        buildMap(world, size);
    scheduleUpdate();
    return true;
}

void LevelEndOverlay::buildMap(World* world, const engine::Size& view) {
    LevelMapFocus focus;
    focus.levelId = world ? world->levelId() : 0;
    focus.mode = world && world->levelInfo() ? world->levelInfo()->mode() : GameMode::SinglePlayer;
    focus.coop = focus.mode == GameMode::Coop;
    focus.packId = packIdOfLevel(focus.levelId);
    focus.position = levelIndexInPack(focus.levelId, focus.coop);
    m_levelPosition = focus.position;
    m_packLevelCount = levelCountInPack(focus.packId, focus.coop);
    const SaveManager& save = progress ? *progress : SaveManager::instance();
    m_rings = levelMapRings(focus, view, save);

    int32_t tag = 0;
    bool focusFound = false;
    for (size_t r = 0; r < m_rings.size(); ++r) {
        const LevelMapRing& ring = m_rings[r];
        // The first ring of the finished level's pack is its ring.
        const bool focusRing = ring.packId == focus.packId && !focusFound;
        if (focusRing) {
            focusFound = true;
            m_firstDotTag = tag;
            m_focusRing = r;
        }
        for (size_t j = 0; j < ring.dots.size(); ++j, ++tag) {
            const LevelMapDot& dot = ring.dots[j];
            engine::Sprite* sprite =
                engine::Sprite::createWithFrameName(dot.portal ? kPortalFrame : kDotFrame);
            if (!sprite)
                continue;
            sprite->setPosition(dot.position);
            sprite->setOpacity(static_cast<uint8_t>(dot.opacity));
            addChildWithZAndTag(sprite, 0, tag);
            if (focusRing && static_cast<int32_t>(j) == focus.position && !m_currentDot) {
                m_currentDot = sprite;
                if (engine::Sprite* glow = engine::Sprite::createWithFrameName(kGlowFrame)) {
                    glow->setPosition(dot.position);
                    glow->setOpacity(0);
                    addChildWithZ(glow, 0);
                    m_glow = glow;
                }
            }
        }
    }
}

void LevelEndOverlay::update(float dt) {
    if (m_downloadPending && theHttpClient) {
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
    if (m_showMap && m_elapsed > 2.0f)
        animateMap();
    m_elapsed += dt;
}

void LevelEndOverlay::animateMap() {
    const float t = m_elapsed;
    if (t >= 2.4f && !m_cuePlayed) {
        m_cuePlayed = true;
        playSoundEvent(kMapCue);
    }
    if (!m_currentDot)
        return;
    m_currentDot->setOpacity(static_cast<uint8_t>(std::min(255.0f, (t - 2.0f) * 200.0f + 40.0f)));
    const float swell = std::sin(std::min(t - 2.0f, 1.0f) * kPi);
    m_currentDot->setScale(1.0f + 0.5f * swell);
    if (m_glow) {
        const float flash = std::sin(std::clamp((t - 2.5f) * 4.0f, 0.0f, 1.0f) * kPi);
        m_glow->setOpacity(static_cast<uint8_t>(std::clamp(255.0f * flash, 0.0f, 255.0f)));
    }
    // The dim trail ahead moves up by one level.
    const LevelMapRing& ring = m_rings[m_focusRing];
    const int32_t n = static_cast<int32_t>(ring.dots.size());
    const int32_t span = n == 40 ? 10 : 4;
    const float u = std::min(t - 2.0f, 1.0f);
    for (int32_t i = 0; i < std::min(span, n - m_levelPosition - 3); ++i) {
        const int32_t j = m_levelPosition + i + 2;
        auto* dot = dynamic_cast<engine::Sprite*>(findChildByTag(m_firstDotTag + j));
        if (!dot)
            continue;
        if (ring.online && ring.dots[static_cast<size_t>(j)].onlineCompleted) {
            dot->setOpacity(255);
            continue;
        }
        const float from = static_cast<float>(levelMapFade(n, i + 2));
        const float to = static_cast<float>(levelMapFade(n, i + 1));
        dot->setOpacity(static_cast<uint8_t>(std::lround(from + (to - from) * u)));
    }
}

void LevelEndOverlay::setOverlayOpacity(int32_t opacity) {
    m_cover->setOpacity(static_cast<uint8_t>(255 - std::clamp(opacity, 0, 255)));
}

int32_t LevelEndOverlay::overlayOpacity() const {
    return 255 - static_cast<int32_t>(m_cover->getOpacity());
}

float LevelEndOverlay::mapTime() const {
    if (!m_showMap)
        return 0.0f;
    return m_packLevelCount == m_levelPosition + 1 ? 5.0f : 3.5f;
}

bool LevelEndOverlay::isDone() const {
    return m_elapsed > mapTime() && !m_downloadPending;
}

bool LevelEndOverlay::fetchNextLevelFile() {
    OnlineLevel& level = LevelStartContent::installed().sessionLevel();
    return OnlineLevelFetch::fetch(this, level, m_localBytes, m_downloadPending);
}

void LevelEndOverlay::onLevelFileReceived(OnlineLevel& level) {
    const bool downloaded = m_downloadPending;
    if (!m_world || !m_world->levelInfo() ||
        !OnlineLevelFetch::isValidLevel(level.levelData, level.levelDataLength)) {
        goToLevelList();
        return;
    }
    if (downloaded)
        OnlineLevelFetch::storeLocalCopy(level, level.levelData, level.levelDataLength);
    // The bytes go to the load; the session keeps them too, for the level's later plays.
    const ByteBuffer bytes(level.levelData, level.levelDataLength);
    LevelStartContent& online = LevelStartContent::installed();
    online.setSessionLevelData(bytes);
    if (&online.sessionLevel() != &level)
        online.sessionLevel() = level;
    OnlineLevel& next = online.sessionLevel();
    next.levelData = nullptr;
    next.levelDataLength = 0;
    m_localBytes.clear();
    LevelInfo& info = *m_world->levelInfo();
    info.setUserLevel(false);
    info.setTimeOfDay(next.timeOfDay);
    if (next.gameMode == GameMode::SinglePlayer) {
        m_world->setupSinglePlayer(next.packId);
        startNextLevel(bytes);
    } else if ((next.gameMode == GameMode::Multiplayer || next.gameMode == GameMode::Coop) &&
               info.mode() == next.gameMode) {
        startNextLevel(bytes);
    } else {
        goToLevelList();
    }
}

void LevelEndOverlay::onRequestFailed(int32_t, const HttpError&) {
    goToLevelList();
}

void LevelEndOverlay::startNextLevel(const ByteBuffer& bytes) {
    LevelStartContent& online = LevelStartContent::installed();
    if (!m_world || !m_world->levelInfo() || bytes.size() == 0 || online.sessionLevel().packId <= 3) {
        goToLevelList();
        return;
    }
    World& world = *m_world;
    LevelInfo& info = *world.levelInfo();
    SaveManager& save = SaveManager::instance();
    if (GameData* data = GameData::instance()) {
        data->playPaused = true;
        data->updateSound();
    }
    menuBackdropMode = 0;
    const OnlineLevel level = online.sessionLevel();
    save.markLevelPlayed(level.levelId);
    if (!loadSessionLevel(world, online, save, level, bytes)) {
        goToLevelList();
        return;
    }
    const bool laterRound = info.mode() == GameMode::Multiplayer && world.roundIndex() != 0;
    world.reset(ResetLevelEntry | ResetNewAttempt | (laterRound ? uint32_t{ResetNextRound} : 0u));
    world.applyVisibilityMask(world.m_visibilityMask);
    world.setState(PlayState::StartScreen);
    m_downloadPending = false;
}

void LevelEndOverlay::goToLevelList() {
    m_downloadPending = false;
    const OnlineLevel& level = LevelStartContent::installed().sessionLevel();
    GameSetup setup;
    setup.packId = level.packId;
    setup.coop = m_world && m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
    setup.levelIndex = levelIndexInPack(level.levelId, setup.coop);
    if (m_world) {
        for (const Player* player : m_world->m_activePlayers)
            if (player->index >= 0 && player->index < 4)
                setup.avatarIds[player->index] = player->avatarId;
    }
    if (engine::Scene* list = SceneRouter::installed().goToList(
            m_world, SceneKind::OnlineLevelList, level.packId, TimeOfDay::None, setup, true, false))
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, list, engine::Color3B{0, 0, 0}));
}
