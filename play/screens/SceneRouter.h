#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "online/content/EditorOpening.h"
#include "services/start/GameSetup.h"
#include "services/start/SceneKind.h"

#include <cstdint>
#include <optional>

class World;

namespace engine {
class Scene;
}

// The change of screen under way while its target is built: the kind of the screen left and the
// setup handed on.
struct SceneChange {
    SceneKind from = SceneKind::Game;
    GameSetup setup;
};

// How a screen asks for the next one without knowing the scene that carries the change out. Each
// operation makes the scene that leads to the target (null when the target is refused or nothing
// carries changes out); the screen replaces the running scene with it, with the transition of its
// choice. The program installs the router at start; until then every request makes nothing.
class SceneRouter {
public:
    virtual ~SceneRouter() = default;

    static SceneRouter& installed();
    // Null puts back the router that makes nothing.
    static void install(SceneRouter* router);

    virtual engine::Scene* go(World* world, SceneKind kind, bool showLayer) = 0;
    // The index the target reads is the setup's pack, at least 0.
    virtual engine::Scene* goWithSetup(World* world, SceneKind kind, const GameSetup& setup,
                                       bool showLayer) = 0;
    // A pack's list of levels; the level selection opens on the group of the time of day (None lets
    // it choose). A plain change shows its loading layer without content.
    virtual engine::Scene* goToList(World* world, SceneKind kind, int32_t index, TimeOfDay timeOfDay,
                                    const GameSetup& setup, bool showLayer, bool plain) = 0;
    virtual engine::Scene* goWithIndex(World* world, SceneKind kind, int32_t index, const GameSetup& setup,
                                       bool showLayer) = 0;
    virtual engine::Scene* goToLevelPacks(World* world, int32_t index, bool showLayer) = 0;
    virtual engine::Scene* goToCredits(World* world) = 0;
    // Always with the loading layer; the slow reveal shows it without content.
    virtual engine::Scene* goWithReveal(World* world, SceneKind kind, bool slow) = 0;
    // Plays the level of the world's level record.
    virtual engine::Scene* goToCurrentLevel(World* world) = 0;
    // The community's pending downloads on the running world, then the main menu, or the community
    // screen when the return target is SceneKind::Community.
    virtual engine::Scene* goToPendingDownloads(SceneKind returnTarget) = 0;
    virtual engine::Scene* goToCommunity(World* world, int32_t page, bool showLayer, bool layerContent) = 0;
    // The editor, which opens the level handed on with the change (a new level without one).
    virtual engine::Scene* goToEditor(World* world, std::optional<EditorOpening> opening, bool showLayer) = 0;

    // The kind of the running scene; SceneKind::Game for a scene of no known kind.
    virtual SceneKind currentKind() const = 0;
    // The change whose target is being built, while the running scene carries one out.
    virtual std::optional<SceneChange> changeUnderWay() const = 0;
};

// The router in place before the program installs its own: every request makes nothing and no
// screen moves. A test derives from it to count the requests it cares for.
class StillSceneRouter : public SceneRouter {
public:
    engine::Scene* go(World*, SceneKind, bool) override { return nullptr; }
    engine::Scene* goWithSetup(World*, SceneKind, const GameSetup&, bool) override { return nullptr; }
    engine::Scene* goToList(World*, SceneKind, int32_t, TimeOfDay, const GameSetup&, bool, bool) override {
        return nullptr;
    }
    engine::Scene* goWithIndex(World*, SceneKind, int32_t, const GameSetup&, bool) override {
        return nullptr;
    }
    engine::Scene* goToLevelPacks(World*, int32_t, bool) override { return nullptr; }
    engine::Scene* goToCredits(World*) override { return nullptr; }
    engine::Scene* goWithReveal(World*, SceneKind, bool) override { return nullptr; }
    engine::Scene* goToCurrentLevel(World*) override { return nullptr; }
    engine::Scene* goToPendingDownloads(SceneKind) override { return nullptr; }
    engine::Scene* goToCommunity(World*, int32_t, bool, bool) override { return nullptr; }
    engine::Scene* goToEditor(World*, std::optional<EditorOpening>, bool) override { return nullptr; }
    SceneKind currentKind() const override { return SceneKind::Game; }
    std::optional<SceneChange> changeUnderWay() const override { return std::nullopt; }
};
