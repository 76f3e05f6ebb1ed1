#pragma once

#include "engine/scene/node/Layer.h"
#include "engine/scene/node/LayerColor.h"
#include "services/layout/MenuBoxNode.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <vector>

class LobbyFrameHost;
class World;

namespace engine {
class Sprite;
namespace ui {
class ScissorClipNode;
}
} // namespace engine

// One player's frame in the multiplayer lobby: a panel in the slot's player colour that invites the
// player to join with the slot's jump key while empty (state 0), shows a clipped strip of the
// multiplayer characters with the chosen one centred and named once joined (1), and adds a ready
// banner over that when ready (2). A small box tells which kind of device the player uses.
//
// The strip holds every avatar definition marked for multiplayer, each at the place of its running
// index among all definitions; the characters flap their wings out of phase with the other frames,
// bob and blink at random intervals. The lobby routes the player's buttons here and reads back the
// state and the chosen character's id.
class MultiplayerCharacterSelectLayer : public engine::Layer {
public:
    static constexpr int32_t kControllerSelectionTag = 233;
    // The device box's picture.
    static constexpr int32_t kDeviceImageTag = 0;
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kJoined = 1;
    static constexpr int32_t kReady = 2;
    // The sound of a slot's advance is kAdvanceSound + slot; stepping back plays kBackSound.
    static constexpr int32_t kAdvanceSound = 122;
    static constexpr int32_t kBackSound = 131;

    struct Character {
        engine::Sprite* body = nullptr;
        int32_t id = 0;
        const XmlNode* definition = nullptr;
        engine::Sprite* frontWing = nullptr;
        engine::Sprite* rearWing = nullptr;
        std::vector<engine::Sprite*> blinkingEyes;
        float wobble = 0.0f;
    };

    // avatarId is the start record's avatar of the slot, -1 for an empty slot.
    static MultiplayerCharacterSelectLayer* create(int32_t slot, int32_t avatarId, World* world);
    ~MultiplayerCharacterSelectLayer() override;

    // The lobby told of every change of state (none when null).
    void setHost(LobbyFrameHost* host) { m_host = host; }
    void setState(int32_t state);
    void refreshName();
    void advanceState();
    void stepBack();
    void useKeyboard();

    void onButtonDown(int player, engine::PadButton button) override;
    void onEnter() override;
    void update(float dt) override;

    int32_t slot() const { return m_slot; }
    int32_t state() const { return m_state; }
    int32_t chosenIndex() const { return m_chosen; }
    // The chosen character's id, -1 without characters.
    int32_t chosenCharacterId() const;
    const std::vector<Character>& characters() const { return m_characters; }
    engine::Node* strip() const { return m_strip; }
    engine::Node* followingStrip() const { return m_followingStrip; }
    engine::Node* nameLabel() const { return m_nameLabel; }
    engine::Node* nameBox() const { return m_nameBox; }
    engine::Node* deviceBox() const { return m_deviceBox; }
    // The picture in the device box: keyboard, controller or remote.
    engine::Sprite* deviceImage() const;
    engine::Node* readyBanner() const { return m_readyBanner; }
    engine::Node* joinNode() const { return m_joinNode; }
    // The key picture of the empty frame, with the name of the slot's jump key.
    engine::Node* controllerSelection() const { return m_controllerSelection; }
    engine::ui::ScissorClipNode* clipNode() const { return m_clip; }
    float blinkValue() const { return m_blinkValue; }
    // The wing beat of the frame at its clock: a fast stroke, then a slow return.
    static float flapValue(int32_t slot, float clock);

    // Plays a sound event; the program's audio when not set.
    static inline std::function<void(int32_t)> playSound;

private:
    MultiplayerCharacterSelectLayer() = default;
    bool initWith(int32_t slot, int32_t avatarId, World* world);
    void addCorners();
    void addControllerSelection();
    void addBoxes(int32_t avatarId, World* world);
    void buildCharacters();
    void setDeviceImage(const char* frameName);
    void notifyLobby();
    void stepBlink(float dt);

    LobbyFrameHost* m_host = nullptr;
    int32_t m_slot = 0;
    engine::Node* m_strip = nullptr;
    engine::Node* m_followingStrip = nullptr;
    std::vector<Character> m_characters;
    int32_t m_chosen = 0;
    engine::Node* m_nameLabel = nullptr;
    engine::ui::ScissorClipNode* m_clip = nullptr;
    int32_t m_state = -1;
    MenuBoxNode* m_nameBox = nullptr;
    MenuBoxNode* m_deviceBox = nullptr;
    engine::LayerColor* m_readyBanner = nullptr;
    engine::Node* m_joinNode = nullptr; // retained
    engine::Node* m_controllerSelection = nullptr;
    float m_clock = 0.0f;
    float m_blinkTarget = 1.0f;
    float m_blinkValue = 1.0f;
    double m_blinkHoldStart = -1.0;
    double m_nextBlink = -1.0;
};
