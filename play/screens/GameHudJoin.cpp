// The HUD's join screen of multiplayer and co-op: a panel per active player that asks him to join,
// placed by the number and indices of the players; joining by touch, button 4 or the right trigger;
// the countdown (multiplayer) or the end of the wait (co-op) once everyone has joined.
#include "play/screens/GameHudLayer.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/world/core/World.h"
#include "play/screens/ControllerSelectionTags.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/KeyNames.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance from the panel's edge to its frame. It is taken off twice wherever the free length of a
// side is worked out.
constexpr float kPanelInset = 12.0f;
constexpr uint8_t kFrameOpacity = 102;
constexpr int32_t kTextNodeTag = 10;

// inputPlayerMap gives a player index for each input player, so the search goes through its
// values, not its positions.
bool steeredByDevice(int32_t playerIndex) {
    return std::find(inputPlayerMap.begin(), inputPlayerMap.end(), playerIndex) != inputPlayerMap.end();
}

// The localised format with the name in place of its "%s"; "%%" gives "%", any other "%" stays as
// it is, so that a text of the data cannot ask for arguments that are not there.
std::string withName(const std::string& format, const std::string& name) {
    // "%s: 100%%" with the name "P1" gives "P1: 100%". Only the first "%s" is replaced; a later
    // one stays as text. The inserted name is not scanned again, so percent signs in it stay as
    // they are.
    std::string text;
    bool named = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's' && !named) {
                text += name;
                named = true;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

// White stands in when there is no game data, so a panel can still be built.
engine::Color3B playerColour(int32_t index) {
    const GameData* data = GameData::instance();
    if (!data) {
        return engine::Color3B{255, 255, 255};
    }
    const Color3B colour = data->playerColour(index);
    return engine::Color3B{colour.r, colour.g, colour.b};
}

// Shows the key name on the first child of the variant, when that is a label.
void showKeyName(engine::Node* variant, const std::string& name) {
    if (!variant) {
        return;
    }
    engine::Array* children = variant->getChildren();
    if (!children || children->count() == 0) {
        return;
    }
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(children->objectAtIndex(0))) {
        label->setText(name);
    }
}

} // namespace

// Gives one place per index, in the order of the indices, so that the caller can match places and
// players by position. Centres and content sizes are shares of the view, rectangles are shares of
// the window. In a window of 800 by 600, TopRight has the rectangle (400, 300, 400, 300), with y
// counting upwards.
std::vector<JoinPlace> joinPanelPlaces(const std::vector<int32_t>& indices, const engine::Size& view,
                                       const engine::Size& window) {
    enum Place { TopLeft, TopRight, BottomLeft, BottomRight, LeftHalf, RightHalf };
    const float W = view.width;
    const float H = view.height;
    const float w = window.width;
    const float h = window.height;
    auto place = [&](Place where) {
        switch (where) {
        case TopLeft:
            return JoinPlace{{W / 4, 3 * H / 4}, {W / 2, H / 2}, engine::Rect(0, h / 2, w / 2, h / 2)};
        case TopRight:
            return JoinPlace{
                {3 * W / 4, 3 * H / 4}, {W / 2, H / 2}, engine::Rect(w / 2, h / 2, w / 2, h / 2)};
        case BottomLeft:
            return JoinPlace{{W / 4, H / 4}, {W / 2, H / 2}, engine::Rect(0, 0, w / 2, h / 2)};
        case BottomRight:
            return JoinPlace{{3 * W / 4, H / 4}, {W / 2, H / 2}, engine::Rect(w / 2, 0, w / 2, h / 2)};
        case LeftHalf:
            return JoinPlace{{W / 4, H / 2}, {W / 2, H}, engine::Rect(0, 0, w / 2, h)};
        case RightHalf:
        default:
            return JoinPlace{{3 * W / 4, H / 2}, {W / 2, H}, engine::Rect(w / 2, 0, w / 2, h)};
        }
    };
    auto has = [&](int32_t index) {
        return std::find(indices.begin(), indices.end(), index) != indices.end();
    };
    const size_t n = indices.size();
    std::vector<JoinPlace> places;
    for (int32_t i : indices) {
        // With four players each index has its own quarter: 0 and 1 above, 2 and 3 below, even
        // indices left and odd ones right. The branches for fewer players start from this order
        // and give a half to a player who has no neighbour in his column.
        if (n >= 4) {
            places.push_back(place(i == 0 ? TopLeft : i == 1 ? TopRight : i == 2 ? BottomLeft : BottomRight));
        } else if (n == 3 && (!has(0) || !has(2))) {
            // One of the left players, 0 or 2, is missing, so the other gets the whole left half.
            // Players 0, 1 and 3 give LeftHalf, TopRight and BottomRight.
            places.push_back(place(i == 0 || i == 2 ? LeftHalf : i == 1 ? TopRight : BottomRight));
        } else if (n == 3) {
            // Here 0 and 2 share the left side and the third player has the right half. Players 0,
            // 2 and 3 give TopLeft, BottomLeft and RightHalf.
            places.push_back(place(i == 1 || i == 3 ? RightHalf : i == 0 ? TopLeft : BottomLeft));
        } else if (n == 2) {
            // Players 0 and 2, or 1 and 3, belong to the same column and would claim the same
            // half, so the lower index goes left. Other pairs keep their columns: of players 1 and
            // 2, player 2 is left and player 1 right.
            const bool columnPair = (has(0) && has(2)) || (has(1) && has(3));
            const bool left = columnPair ? (i == 0 || i == 1) : (i == 0 || i == 2);
            places.push_back(place(left ? LeftHalf : RightHalf));
        } else {
            places.push_back(JoinPlace{});
        }
    }
    return places;
}

// Takes as many dashes as leave gaps of at least 10 before, between and after them, then spreads
// the remainder evenly. A free length of 100 with dashes of 20 gives floor(90 / 30) = 3 dashes and
// gaps of (100 - 60) / 4 = 10. A length of 95 gives 2 dashes and gaps of about 18.3.
DashRun joinPanelDashes(float freeLength, float dashLength) {
    DashRun run;
    // Keeps the division below from a divisor of zero or less, and the count from going negative
    // on a side shorter than one gap.
    if (!(dashLength + 10.0f > 0.0f) || !(freeLength >= 10.0f)) {
        run.gap = std::max(freeLength, 0.0f);
        return run;
    }
    run.count = static_cast<int32_t>(std::floor((freeLength - 10.0f) / (dashLength + 10.0f)));
    run.gap = (freeLength - static_cast<float>(run.count) * dashLength) / static_cast<float>(run.count + 1);
    return run;
}

// Starts afresh on every call: old panels go, places are worked out from the active players, and
// each player gets his screenRect. m_joinedPlayers is left as it is, so a player who has already
// joined is not asked again.
void GameHudLayer::buildJoinScreen() {
    World& world = *m_world;
    if (world.replay().playing()) {
        return;
    }
    if (!world.isEditorSession() && world.m_achievements) {
        world.m_achievements->reportAchievementProgress("not_alone", 100, true, true);
    }
    // The map only points at the nodes, which are children of the HUD. They must leave the HUD
    // before the map is cleared, or they would stay on screen with nothing left to find them by.
    for (auto& [player, entry] : m_joinPanels) {
        if (entry.node) {
            entry.node->removeFromParentWithCleanup(true);
        }
    }
    m_joinPanels.clear();
    std::vector<int32_t> indices;
    for (const Player* player : world.m_activePlayers) {
        indices.push_back(player->index);
    }
    const std::vector<JoinPlace> places =
        joinPanelPlaces(indices, engine::Size(safeAreaWidth(), safeAreaHeight()), engine::engineWindowSize());
    for (size_t i = 0; i < world.m_activePlayers.size(); ++i) {
        Player* player = world.m_activePlayers[i];
        const JoinPlace& place = places[i];
        // A player alone has no share to be given: his rectangle is empty and he gets no panel.
        if (places.size() == 1) {
            player->screenRect = engine::Rect();
            continue;
        }
        engine::Node* node = engine::Node::create();
        node->setContentSize(place.contentSize);
        buildJoinPanel(node, player);
        node->setPosition(place.centre);
        // During an editor test play no panel is shown, but the rectangles are set.
        if (!m_editor) {
            addChild(node);
            m_joinPanels[player] = JoinPanel{node, place.rect};
        }
        player->screenRect = place.rect;
        // The new panel of a player who has joined goes again at once. His entry stays in the map
        // with its rectangle and a null node, which the other loops read as nothing left to join.
        if (m_joinedPlayers.count(player) && !m_editor) {
            removeJoinPanel(m_joinPanels[player]);
        }
    }
    // A co-op attempt that does not keep the join screen (one resumed at a checkpoint) starts with
    // everyone joined.
    if (levelMode() == GameMode::Coop && !world.keepsJoinScreen()) {
        // markPlayerJoined does not itself change m_joinPanels, so it can be called inside this
        // loop; the map is cleared only afterwards. The last player marked ends the wait.
        for (auto& [player, entry] : m_joinPanels) {
            if (entry.node) {
                removeJoinPanel(entry);
                markPlayerJoined(player);
            }
        }
        m_joinPanels.clear();
    }
}

void GameHudLayer::removeJoinPanel(JoinPanel& entry) {
    if (entry.node) {
        entry.node->removeFromParentWithCleanup(true);
        entry.node = nullptr;
    }
}

// The panel's content size must be set before this call, because the frame and the text are placed
// from it.
void GameHudLayer::buildJoinPanel(engine::Node* panel, Player* player) {
    const engine::Size size = panel->getContentSize();
    const float pw = size.width;
    const float ph = size.height;
    const engine::Color3B colour = playerColour(player->index);
    const std::string sheet = "UI Assets/UI-Assets.plist";

    // The coloured frame: four corners and the dashes between them.
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create(plistTextureFileName(sheet), 29);
    if (batch) {
        panel->addChild(batch);
        auto add = [&](const char* frame, float x, float y, float ax, float ay) -> engine::Sprite* {
            engine::Sprite* sprite = engine::Sprite::createWithFrameName(frame);
            if (!sprite) {
                return nullptr;
            }
            sprite->setAnchorPoint(engine::Point(ax, ay));
            sprite->setPosition(engine::Point(x, y));
            sprite->setColor(colour);
            sprite->setOpacity(kFrameOpacity);
            batch->addChild(sprite);
            return sprite;
        };
        const char* cornerFrame = "UI Assets/mp-start-bg.png";
        const char* dashFrame = "UI Assets/mp-start-bg-2.png";
        // The corner picture is used as it is at the bottom right and mirrored for the other
        // three. Each anchor is the corner the sprite sits in, so the inset is measured to its
        // outer edges.
        engine::Sprite* corner = add(cornerFrame, pw - kPanelInset, kPanelInset, 1.0f, 0.0f);
        if (engine::Sprite* s = add(cornerFrame, pw - kPanelInset, ph - kPanelInset, 1.0f, 1.0f)) {
            s->setFlipY(true);
        }
        if (engine::Sprite* s = add(cornerFrame, kPanelInset, ph - kPanelInset, 0.0f, 1.0f)) {
            s->setFlipX(true);
            s->setFlipY(true);
        }
        if (engine::Sprite* s = add(cornerFrame, kPanelInset, kPanelInset, 0.0f, 0.0f)) {
            s->setFlipX(true);
        }
        // Without the corner picture its size counts as zero, and the dashes run over the whole
        // side.
        const engine::Size cornerSize = corner ? corner->getContentSize() : engine::Size();
        engine::Sprite* probe = engine::Sprite::createWithFrameName(dashFrame);
        if (probe) {
            const float dash = probe->getContentSize().height;
            // Left and right, upwards from the bottom corners.
            const DashRun sides = joinPanelDashes(ph - 2 * kPanelInset - 2 * cornerSize.height, dash);
            // The first dash stands one gap above the corner, each further one a dash and a gap
            // higher. A panel 300 high with corners of 40 has 300 - 24 - 80 = 196 to fill.
            for (int32_t i = 0; i < sides.count; ++i) {
                const float y =
                    kPanelInset + cornerSize.height + sides.gap + static_cast<float>(i) * (sides.gap + dash);
                add(dashFrame, kPanelInset, y, 0.0f, 0.0f);
                add(dashFrame, pw - kPanelInset, y, 1.0f, 0.0f);
            }
            // Bottom and top, turned, rightwards from the left corners.
            const DashRun rows = joinPanelDashes(pw - 2 * kPanelInset - 2 * cornerSize.width, dash);
            // A turned dash lies along the row with its height, so the same dash length serves
            // here. Bottom and top need different anchors because the sprite turns about its
            // anchor and has to end up inside the frame on both sides.
            for (int32_t i = 0; i < rows.count; ++i) {
                const float x =
                    kPanelInset + cornerSize.width + rows.gap + static_cast<float>(i) * (rows.gap + dash);
                if (engine::Sprite* s = add(dashFrame, x, kPanelInset, 1.0f, 0.0f)) {
                    s->setRotation(90.0f);
                }
                if (engine::Sprite* s = add(dashFrame, x, ph - kPanelInset, 0.0f, 0.0f)) {
                    s->setRotation(90.0f);
                }
            }
        }
    }

    engine::Node* text = engine::Node::create();
    text->setTag(kTextNodeTag);
    text->setPosition(engine::Point(pw / 2, ph / 2));
    panel->setAnchorPoint(engine::Point(0.5f, 0.5f));
    const bool device = steeredByDevice(player->index);
    addOutlinedLabel(
        text, withName(localizedText(device ? "MP_PRESS_BUTTON" : "MP_TOUCH_HERE"), player->avatarName),
        colour, engine::Color3B{0, 0, 0}, 2.0f, 1.0f, 0.65f, 100000.0f, false);
    if (device) {
        // The player's jump key on a key picture: a long name on the wide key, one letter on the small.
        if (engine::Node* keys = loadLayoutFile("mp-controller-selection.ccbi", this)) {
            keys->setAnchorPoint(engine::Point(0.5f, 0.5f));
            // Key numbers go in steps of five per player: player 0 asks for key 1, player 2 for
            // key 11.
            const std::string name = shownKeyName(5 * player->index + 1);
            engine::Node* wide = keys->findChildByTag(ControllerSelectionTags::kWideKey);
            engine::Node* narrow = keys->findChildByTag(ControllerSelectionTags::kNarrowKey);
            const bool longName = !isOneCharacterName(name);
            showKeyName(longName ? wide : narrow, name);
            if (engine::Node* hidden = longName ? narrow : wide) {
                hidden->setVisible(false);
            }
            engine::Node* outline = text->findChildByTag(kOutlinedLabelTag);
            // The tagged label is the first outline copy, and its height stands for that of the
            // text. A text 30 high puts the key at -15 - 20 = -35, below the centre.
            const float t = outline ? outline->getBoundingBox().size.height : 0.0f;
            keys->setPosition(engine::Point(0.0f, -t / 2 - 20.0f));
            text->addChild(keys);
        }
        // This player joins by his device, so the frame is hidden and the text with the key
        // remains.
        if (batch) {
            batch->setVisible(false);
        }
    }
    panel->addChild(text);
}

// Once as many players have joined as are active, co-op ends its wait and the other modes start
// the countdown. The set is then emptied, so that the next join screen asks everyone again.
void GameHudLayer::markPlayerJoined(Player* player) {
    m_joinedPlayers.insert(player);
    if (m_joinedPlayers.size() < m_world->m_activePlayers.size()) {
        return;
    }
    if (levelMode() == GameMode::Coop) {
        m_world->playState().endCountdown();
    } else {
        m_world->startCountdown();
    }
    m_joinedPlayers.clear();
}

// Translates the input player to a player index and joins that player if his panel still has a
// node. A number outside 0 to 3, an unassigned device or an index without a player is ignored, so
// repeated presses do no harm.
void GameHudLayer::joinByInputPlayer(int32_t inputPlayer) {
    if (inputPlayer < 0 || inputPlayer > 3) {
        return;
    }
    const int32_t index = inputPlayerMap[static_cast<size_t>(inputPlayer)];
    if (index < 0 || !m_world->playerByIndex(index)) {
        return;
    }
    for (auto& [player, entry] : m_joinPanels) {
        if (!entry.node || sceneHasAnyOf({4, 17, 23, 18}) || player->index != index) {
            continue;
        }
        removeJoinPanel(entry);
        markPlayerJoined(player);
        // One sound per player index, from 122 for player 0 to 125 for player 3.
        playSoundEvent(122 + index);
    }
}

// Pulses the texts of players who still have to join by a device. Nothing moves in single-player,
// in the editor, outside the three states before play, or while one of the tagged nodes is on the
// scene.
void GameHudLayer::pulseJoinTexts(float dt) {
    const PlayState state = m_world->playState().state();
    if (levelMode() == GameMode::SinglePlayer ||
        (state != PlayState::Intro && state != PlayState::Ready && state != PlayState::RoundFade) ||
        sceneHasAnyOf({4, 17, 23, 18}) || m_editor || m_joinPanels.empty()) {
        return;
    }
    bool first = true;
    for (Player* player : m_world->m_activePlayers) {
        auto found = m_joinPanels.find(player);
        if (found == m_joinPanels.end() || !found->second.node || !steeredByDevice(player->index)) {
            continue;
        }
        engine::Node* text = found->second.node->findChildByTag(kTextNodeTag);
        if (!text) {
            continue;
        }
        // Only the first text passes the frame time on and the rest pass zero, so a frame's time
        // is handed over once however many panels are waiting.
        engine::ui::pulseFocusedNode(text, first ? dt : 0.0f, text->getContentSize().width, 1.0f);
        first = false;
    }
}
