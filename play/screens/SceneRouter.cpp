#include "play/screens/SceneRouter.h"

namespace {

// What asks for a change of screen before the program installed its router: nothing moves.
class StillRouter : public SceneRouter {
public:
    engine::Scene* go(World*, SceneKind, bool) override { return nullptr; }
    engine::Scene* goWithSetup(World*, SceneKind, const GameSetup&, bool) override { return nullptr; }
    engine::Scene* goToList(World*, SceneKind, int32_t, int32_t, const GameSetup&, bool, bool) override {
        return nullptr;
    }
    engine::Scene* goWithIndex(World*, SceneKind, int32_t, const GameSetup&, bool) override {
        return nullptr;
    }
    engine::Scene* goToLevelPacks(World*, int32_t, bool) override { return nullptr; }
    engine::Scene* goToCredits(World*) override { return nullptr; }
    engine::Scene* goWithReveal(World*, SceneKind, bool) override { return nullptr; }
    engine::Scene* goToCurrentLevel() override { return nullptr; }
    engine::Scene* goToPendingDownloads(SceneKind) override { return nullptr; }
    engine::Scene* goToCommunity(World*, int32_t, bool, bool) override { return nullptr; }
    engine::Scene* goToEditor(World*, std::optional<EditorOpening>, bool) override { return nullptr; }
    SceneKind currentKind() const override { return SceneKind::Game; }
    std::optional<SceneChange> changeUnderWay() const override { return std::nullopt; }
};

SceneRouter* g_router = nullptr;

} // namespace

SceneRouter& SceneRouter::installed() {
    static StillRouter still;
    return g_router ? *g_router : still;
}

void SceneRouter::install(SceneRouter* router) {
    g_router = router;
}
