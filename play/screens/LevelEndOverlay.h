#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "online/service/ServerCallbackListener.h"
#include "services/levels/GameMode.h"

#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer;
class SaveManager;
class World;

namespace engine {
class LayerColor;
class Sprite;
} // namespace engine

// One dot of the level-end map: a level of a pack, or the pack's portal (its last dot, at the top
// of the ring).
struct LevelMapDot {
    engine::Point position;
    bool portal = false;
    // The level counts as completed on an online pack (its downloaded record has the completed bit).
    bool onlineCompleted = false;
    int32_t opacity = 0;
};

// One ring of the map: a level pack around the screen's centre.
struct LevelMapRing {
    int32_t packId = 0;
    bool online = false;
    float radius = 0.0f;
    // The dots in the pack's level order; the last one is the portal.
    std::vector<LevelMapDot> dots;
};

// The finished level as the map shows it.
struct LevelMapFocus {
    int32_t levelId = 0;
    int32_t packId = 0;
    // Position inside its pack.
    int32_t position = -1;
    bool coop = false;
    GameMode mode = GameMode::SinglePlayer;
};

// The rings of the progress map for the finished level in a view of the size given, read from the
// level lists and the progress: the packs of the mode's list in the order third, fourth, first,
// second (those the list has), then, outside co-op, the last pack of the downloaded single-player
// list, or in single player without downloaded levels a 40-dot placeholder ring (pack 4). Ring i
// has the radius 75 + 50 i (co-op 125 + 50 i).
std::vector<LevelMapRing> levelMapRings(const LevelMapFocus& focus, const engine::Size& view,
                                        const SaveManager& progress);

// Opacity of a dot after the current one on a ring of n dots, k steps away: 40 - k e, not below 0,
// where e is 4 on a 40-dot ring and 10 on any other.
int32_t levelMapFade(int32_t dotCount, int32_t k);

// The layer the HUD puts over the game scene when a level ends: on a black background the
// progress map, one ring of dots per level pack with the pack's portal at the top, the dots of
// completed levels bright and the others dim, fading with their distance ahead. From 2 s on, the
// dot of the level just finished swells and brightens, a glow flashes over it at 2.5 s, cue 133
// sounds at 2.4 s and the dim trail ahead moves up by one level. A black cover over it all (z 500)
// carries the HUD's fade: its opacity is the complement of the overlay's.
//
// The map stays for 3.5 s (5 s after the last level of a pack); without the map (a rerun) the
// overlay is done as soon as it has run a frame.
//
// After a level of an online pack it carries the road to the next one, which the online content has
// put into its session: the level's local copy, else its download (the overlay pumps the HTTP
// client meanwhile and is not done), is checked as a whole level, a download is kept in the cache
// folder, and the level is loaded into the running world, which shows its start screen; the game
// scene stays. Whenever that fails, the game goes to the pack's online level list.
class LevelEndOverlay : public engine::Layer, public ServerCallbackListener {
public:
    // The cover's z; the dots' tags count up from 0 over all rings.
    static constexpr int32_t kCoverZ = 500;

    // The progress the map reads: the program's save unless a test sets another.
    static inline const SaveManager* progress = nullptr;

    static LevelEndOverlay* create(World* world, bool showMap);

    void update(float dt) override;
    void setOverlayOpacity(int32_t opacity);
    int32_t overlayOpacity() const;
    // The elapsed time has passed the map time and no level file is on its way.
    bool isDone() const;
    // 0 without the map; 5 s after the last level of a pack, else 3.5 s.
    float mapTime() const;
    // Takes over the road to the online session's level when it is a complete online-pack level:
    // its local copy at once, else its download; false, doing nothing, otherwise.
    bool fetchNextLevelFile();
    // The session's level into the running world and its start screen.
    void startNextLevel(const ByteBuffer& bytes);
    // The online level list of the session level's pack, through a loading scene in a 1 s fade.
    void goToLevelList();

    // ServerCallbackListener
    void onLevelFileReceived(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    float elapsed() const { return m_elapsed; }
    bool showsMap() const { return m_showMap; }
    int32_t levelPosition() const { return m_levelPosition; }
    int32_t firstDotTag() const { return m_firstDotTag; }
    bool downloadPending() const { return m_downloadPending; }
    bool cuePlayed() const { return m_cuePlayed; }
    engine::Sprite* currentDot() const { return m_currentDot; }
    engine::Sprite* glow() const { return m_glow; }
    const std::vector<LevelMapRing>& rings() const { return m_rings; }

private:
    bool initWithWorld(World* world, bool showMap);
    void buildMap(World* world, const engine::Size& view);
    void animateMap();

    World* m_world = nullptr;
    engine::LayerColor* m_cover = nullptr;  // a child
    engine::Sprite* m_currentDot = nullptr; // a child
    engine::Sprite* m_glow = nullptr;       // a child
    std::vector<LevelMapRing> m_rings;
    size_t m_focusRing = 0;       // index in m_rings of the finished level's pack
    int32_t m_packLevelCount = 0; // levels of the finished level's pack
    float m_elapsed = 0.0f;
    int32_t m_levelPosition = -1;
    int32_t m_firstDotTag = 0;
    bool m_cuePlayed = false;
    bool m_showMap = false;
    bool m_downloadPending = false;
    // The bytes of a local copy read for the session level.
    std::string m_localBytes;
};
