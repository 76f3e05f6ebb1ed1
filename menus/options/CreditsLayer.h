#pragma once

#include "engine/scene/node/Layer.h"
#include "menus/common/MomentumScroll.h"

#include <cstdint>
#include <string>
#include <vector>

class World;

namespace engine {
class Sprite;
}

// The credits text of "credits.xml" with the pictures of "credits.plist", laid out top down around the
// layer's origin (the window's centre). The scene moves the layer up on its own; keys, a stick and the
// wheel add a scroll of their own with momentum. Leaving goes to the main menu, or, at the end of a
// story pack (the finale, which starts with a survival title and the player's totals), to the level
// packs.
class CreditsLayer : public engine::Layer {
public:
    // The version text the "version" element shows, whatever it holds.
    static constexpr const char* kVersionText = "1.2.0";
    // The page a credited person's button opens.
    static constexpr const char* kPersonPage = "https://quillow.example.org/team";

    // The finale tells of the world's pack and players; leaving hands the world on.
    static CreditsLayer* create(World* world, bool finale);
    ~CreditsLayer() override;

    virtual bool init(World* world, bool finale);
    // The manual scroll, run by the scene's update.
    void update(float dt) override;
    // Once: stops the ambience and fades to the level packs (finale) or the main menu.
    void leave();

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onAxisMoved(int player, int axis, float x, float y) override;
    void onScroll(float x, float y, int kind) override;

    void openPersonPage(engine::Object* sender);
    void openLink(engine::Object* sender);

    bool leaving() const { return m_leaving; }
    bool finale() const { return m_finale; }
    float endPosition() const { return m_endPosition; }
    float keyDirection() const { return m_keyDirection; }
    const std::vector<std::string>& links() const { return m_links; }
    engine::Sprite* topPicture() const { return m_topPicture; }
    engine::Sprite* bottomPicture() const { return m_bottomPicture; }
    // The hand scroll, whose speed is kept for the whole run of the program.
    static inline MomentumScroll scroll;

private:
    engine::Sprite* m_topPicture = nullptr;
    engine::Sprite* m_bottomPicture = nullptr;
    bool m_leaving = false;
    float m_endPosition = 0.0f;
    float m_keyDirection = 0.0f;
    float m_wheelDelta = 0.0f;
    World* m_world = nullptr;
    bool m_finale = false;
    std::vector<std::string> m_links;
};
