// The featured downloadable levels of the main menu: two tiles in the editor panel that wait for the
// online level list, show each mode's featured level with its name, author, "new" badge and
// thumbnail (from the cache folder or downloaded), and start over when a changed list arrives.
#include "menus/front/MainMenuLayer.h"

#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/Texture2D.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/common/ThumbnailDownloads.h"
#include "menus/front/FrontServices.h"
#include "menus/social/SocialTexts.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/http/HttpClient.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "ui/screens/BusySpinner.h"

#include <algorithm>

namespace {

// Indexed by tile like m_featuredTiles, m_featuredRecords and the other per-tile arrays.
constexpr int32_t kTileTags[2] = {20, 30};
// Looked up in the tile, while the tags below are looked up in the content. The content and its
// holder can therefore both be 20 without clashing.
constexpr int32_t kContentTag = 20;
constexpr int32_t kDecorationTag = 10;
constexpr int32_t kHolderTag = 20;
constexpr int32_t kNameTag = 30;
constexpr int32_t kAuthorTag = 40;
constexpr int32_t kBadgeTag = 100;
constexpr float kTextWidthShare = 0.85f;
// A name from the network is read up to this many bytes before it is cut to the shown characters.
constexpr size_t kMaxNameBytes = 1024;

// Goes one level down per tag, so {10, 10} means the child 10 of the child 10. A null start or a
// tag that is not found gives null, which lets callers pass unchecked nodes; an empty list gives
// the node itself.
engine::Node* tileChild(engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        if (!node) {
            return nullptr;
        }
        node = node->findChildByTag(tag);
    }
    return node;
}

// The holder's width is the measure for the tile's texts; 0 when the content or the holder is
// absent.
float holderWidth(engine::Node* content) {
    engine::Node* holder = tileChild(content, {kHolderTag});
    return holder ? holder->getContentSize().width : 0.0f;
}

// A text of the tile no wider than 0.85 of the holder.
void showTileText(engine::Node* label, const std::string& text, float width) {
    auto* protocol = dynamic_cast<engine::LabelProtocol*>(label);
    if (!protocol) {
        return;
    }
    label->setVisible(true);
    // Tiles are filled again when the list changes, so the shrinking done for an earlier, longer
    // text is undone first. The new text must be set before the width is measured: in a holder 200
    // wide it may take 170.
    label->setScale(1.0f);
    protocol->setText(text);
    shrinkToWidth(label, false, kTextWidthShare * width);
}

void setTileMenuEnabled(engine::Node* tile, bool enabled) {
    // The child 10 of a tile is its menu, and the menu's own child 10 is the pressable item. A
    // tile without such a menu is left as it is.
    if (auto* menu = dynamic_cast<engine::Menu*>(tileChild(tile, {10}))) {
        menu->setEnabled(enabled);
    }
}

// A name or author from the level list as it may be drawn: valid UTF-8 without control characters,
// bounded.
std::string shownName(const std::string& text) {
    return displayablePlayerName(text.c_str(), kMaxNameBytes, MainMenuLayer::kMaxShownNameCharacters);
}

} // namespace

OnlineContent* MainMenuLayer::onlineContent() const {
    // A hook that is set decides alone, even when it returns null. Otherwise the shared instance
    // is used only while there is an HTTP client. Callers have to test the result for null.
    if (FrontServices::onlineContent) {
        return FrontServices::onlineContent();
    }
    return theHttpClient ? &OnlineContent::instance() : nullptr;
}

void MainMenuLayer::loadFeaturedPanel() {
    m_featuredPanel = m_editorPanel ? m_editorPanel->findChildByTag(kFeaturedPanelTag) : nullptr;
    if (!m_featuredPanel) {
        return;
    }
    for (int32_t tile = 0; tile < 2; ++tile) {
        engine::Node* node = m_featuredPanel->findChildByTag(kTileTags[tile]);
        m_featuredTiles[tile] = node;
        m_featuredItems[tile] = dynamic_cast<engine::MenuItem*>(tileChild(node, {10, 10}));
        if (m_featuredItems[tile]) {
            // The item is paired with the whole tile node, not with itself.
            m_pressZoom[m_featuredItems[tile]] = node;
        }
    }
    // Shown once the tiles are built.
    if (engine::Node* title = tileChild(m_featuredPanel, {10, 10})) {
        title->setVisible(false);
    }
    // Without online content there is nothing to wait for, so the whole panel hides.
    m_featuredPanel->setVisible(onlineContent() != nullptr);
}

// Puts a tile back into its waiting look: old texts hidden, old thumbnail removed, menu disabled
// so that the level being replaced cannot be chosen. It may be called again on a tile that is
// already waiting.
void MainMenuLayer::showLoadingTile(int32_t tile) {
    engine::Node* node = m_featuredTiles[tile];
    if (!node) {
        return;
    }
    // A tile hidden for want of a featured level comes back here, since the next list may have one
    // for it.
    node->setVisible(true);
    engine::Node* content = node->findChildByTag(kContentTag);
    if (content) {
        content->setVisible(false);
        if (engine::Node* holder = content->findChildByTag(kHolderTag)) {
            holder->removeAllChildrenWithCleanup(true);
        }
    }
    setTileMenuEnabled(node, false);
    // The spinner of an earlier call is still there, and a second one would turn on top of it.
    if (node->findChildByTag(kSpinnerTag)) {
        return;
    }
    engine::Sprite* spinner = engine::ui::BusySpinner::createShredder(0.75f);
    if (!spinner) {
        return;
    }
    spinner->setAnchorPoint(engine::Point(0.5f, 0.5f));
    spinner->setPosition(engine::Point(node->getContentSize().width * 0.5f, 30.0f));
    engine::ui::BusySpinner::turnForever(spinner);
    node->addChildWithZAndTag(spinner, 0, kSpinnerTag);
}

void MainMenuLayer::restartFeaturedLevels() {
    // Cleared first, so that a list announced while the restart runs raises the flag again and is
    // not lost.
    OnlineContent::newOnlineLevelsFlag = false;
    for (int32_t tile = 0; tile < 2; ++tile) {
        // The old thumbnail objects go before the new request, so none of them is stepped for a
        // record of the earlier list.
        m_thumbnails[tile].reset();
        showLoadingTile(tile);
    }
    // requestFeaturedLevels acts in this state only, so it has to be set before the call.
    m_featuredState = kFeaturedRestarted;
    requestFeaturedLevels();
}

// Moves from kFeaturedRestarted to waiting for the list, or straight on to built tiles when a list
// is at hand. Without online content the state stays as it is, so a later call can still do the
// work.
void MainMenuLayer::requestFeaturedLevels() {
    OnlineContent* online = onlineContent();
    if (m_featuredState != kFeaturedRestarted || !online) {
        return;
    }
    m_featuredState = kFeaturedWaitingForList;
    // The list of an earlier run is read with the rest of the content; the loader then fetches a
    // fresh one (it does nothing while it runs or once it has a connection).
    online->load();
    // A list for one mode is enough to build from. The tiles show it at once, and the loader
    // starts only if its list request has not settled yet; a newer list is picked up later through
    // newOnlineLevelsFlag.
    if (online->hasOnlineLevels(GameMode::SinglePlayer) || online->hasOnlineLevels(GameMode::Multiplayer)) {
        buildFeaturedTiles();
        if ((online->loader().flags() & OnlineLoader::levelListSettled) == 0) {
            online->loader().start();
        }
        return;
    }
    online->loader().start();
}

// Looks up both records before it fills or links a tile, because the title and the multiplayer
// tile's links depend on what was found for both. Without online content neither is found and both
// tiles hide.
void MainMenuLayer::buildFeaturedTiles() {
    OnlineContent* online = onlineContent();
    for (int32_t tile = 0; tile < 2; ++tile) {
        // Emptied first, so that no field of an earlier list's level remains.
        m_featuredRecords[tile] = OnlineLevel();
        m_featuredFound[tile] = online && online->featuredLevel(m_featuredRecords[tile],
                                                                tile == kFeaturedSp ? GameMode::SinglePlayer
                                                                                    : GameMode::Multiplayer);
    }
    if (engine::Node* title = tileChild(m_featuredPanel, {10, 10})) {
        title->setVisible(m_featuredFound[kFeaturedSp] || m_featuredFound[kFeaturedMp]);
    }
    for (int32_t tile = 0; tile < 2; ++tile) {
        fillFeaturedTile(tile);
    }
    // The single-player tile goes first: it is already an item for the controller when the
    // multiplayer tile links to it.
    if (m_featuredFound[kFeaturedSp]) {
        linkFeaturedSpTile();
    }
    if (m_featuredFound[kFeaturedMp]) {
        linkFeaturedMpTile();
    }
    // From here stepFeaturedLevels takes over and fetches the thumbnails.
    m_featuredState = kFeaturedBuilt;
}

void MainMenuLayer::fillFeaturedTile(int32_t tile) {
    engine::Node* node = m_featuredTiles[tile];
    engine::Node* content = node ? node->findChildByTag(kContentTag) : nullptr;
    if (!content) {
        return;
    }
    content->setVisible(true);
    const float width = holderWidth(content);
    if (engine::Node* decoration = content->findChildByTag(kDecorationTag)) {
        // Back to full size before shrinking, or the scale of an earlier fill would remain.
        decoration->setScale(1.0f);
        shrinkToWidth(decoration, false, kTextWidthShare * width);
    }
    engine::Node* badge = content->findChildByTag(kBadgeTag);
    engine::Node* author = content->findChildByTag(kAuthorTag);
    if (m_featuredFound[tile]) {
        const OnlineLevel& record = m_featuredRecords[tile];
        // showLoadingTile disabled the menu; only a tile with a level to open gets it back.
        setTileMenuEnabled(node, true);
        showTileText(content->findChildByTag(kNameTag), shownName(record.levelName), width);
        showTileText(author, shownName(record.authorName), width);
        if (badge) {
            // The badge marks a level the save does not know as played. It is set both ways, as
            // the tile may have shown another level before.
            const bool played = SaveManager::instance().isLevelPlayed(record.levelId);
            badge->setVisible(!played);
            if (!played) {
                content->reorderChild(badge, 1010);
            }
        }
        return;
    }
    // Without a featured level of its mode the tile hides: an empty card says nothing a player can use.
    setTileMenuEnabled(node, false);
    // No thumbnail will be requested for this tile, so the spinner has to be taken away here.
    node->removeChildByTagWithCleanup(kSpinnerTag, true);
    node->setVisible(false);
}

// The state alone tells which tile a thumbnail belongs to. Outside the two waiting states the
// result is -1, and callers must not use it as an index.
int32_t MainMenuLayer::thumbnailTile() const {
    if (m_featuredState == kFeaturedWaitingForSp) {
        return kFeaturedSp;
    }
    if (m_featuredState == kFeaturedWaitingForMp) {
        return kFeaturedMp;
    }
    return -1;
}

// Expects the state to be one of the two waiting states already; in any other it does nothing.
void MainMenuLayer::loadFeaturedThumbnail(OnlineLevel& record) {
    const int32_t tile = thumbnailTile();
    if (tile < 0) {
        return;
    }
    // Made on first use, then shared by both tiles and kept over restarts.
    if (!m_thumbnailDownloads) {
        m_thumbnailDownloads = std::make_shared<ThumbnailDownloads>(FrontServices::webServiceClient);
    }
    // Stored in its member before setLevel runs, because the callback can come from within that
    // call. When this method returns, the state may therefore have moved on already.
    m_thumbnails[tile] = std::make_unique<RemoteThumbnail>(
        m_thumbnailDownloads, [this](engine::Texture2D* texture) { applyFeaturedThumbnail(texture); });
    // A copy in the cache folder is applied before this returns.
    m_thumbnails[tile]->setLevel(record);
}

// Ends the wait for one thumbnail, with or without a picture. A call that comes while no tile is
// waiting is ignored.
void MainMenuLayer::applyFeaturedThumbnail(engine::Texture2D* texture) {
    const int32_t tile = thumbnailTile();
    if (tile < 0) {
        return;
    }
    // Moved on before the early returns below, so that a null texture or an absent node cannot
    // hold up the sequence. After the single-player tile the next step turns to the multiplayer
    // one.
    m_featuredState = tile == kFeaturedSp ? kFeaturedSpDone : kFeaturedBothDone;
    engine::Node* node = m_featuredTiles[tile];
    if (!node) {
        return;
    }
    node->removeChildByTagWithCleanup(kSpinnerTag, true);
    engine::Node* holder = tileChild(node, {kContentTag, kHolderTag});
    // Without a texture the tile keeps its name and author and simply has no picture.
    engine::Sprite* sprite = texture && holder ? engine::Sprite::createWithTexture(texture) : nullptr;
    if (!sprite) {
        return;
    }
    // Leaves a margin inside the holder: a sprite that would fit at scale 0.5 is drawn at 0.45.
    sprite->setScale(fitScale(sprite, holder) * 0.9f);
    sprite->setAnchorPoint(engine::Point(0.5f, 0.5f));
    const engine::Size size = holder->getContentSize();
    sprite->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    holder->removeChildByTagWithCleanup(kThumbnailTag, true);
    holder->addChildWithZAndTag(sprite, 1, kThumbnailTag);
    addPlayerFrames(sprite, 0.0f);
}

// Drives the tiles through their states: list, built, single-player thumbnail, multiplayer
// thumbnail, idle. The thumbnails are fetched one after the other, which is why a single state can
// name the tile concerned.
void MainMenuLayer::stepFeaturedLevels() {
    OnlineContent* online = onlineContent();
    if (!online) {
        return;
    }
    switch (m_featuredState) {
    case kFeaturedWaitingForList: {
        // The list request ends with a download or a failed download; a failed connection check
        // with no list at hand ends the wait too, so that the tiles say there is nothing to show.
        const uint32_t flags = online->loader().flags();
        if ((flags & (OnlineLoader::levelListSettled | OnlineLoader::noConnection)) != 0) {
            buildFeaturedTiles();
        }
        break;
    }
    case kFeaturedBuilt:
    case kFeaturedSpDone: {
        // Both states do the same for a different tile: built leads to the single-player
        // thumbnail, kFeaturedSpDone to the multiplayer one.
        const bool sp = m_featuredState == kFeaturedBuilt;
        const int32_t tile = sp ? kFeaturedSp : kFeaturedMp;
        if (m_featuredFound[tile] && !m_featuredRecords[tile].thumbnailUrl.empty()) {
            // Must be set before the call. loadFeaturedThumbnail reads the tile from the state,
            // and a cached copy moves the state on at once; setting it afterwards would put back a
            // wait that has already ended.
            m_featuredState = sp ? kFeaturedWaitingForSp : kFeaturedWaitingForMp;
            loadFeaturedThumbnail(m_featuredRecords[tile]);
        } else {
            // No level or no thumbnail address: the step counts as done, and the sequence goes on
            // with the next call.
            m_featuredState = sp ? kFeaturedSpDone : kFeaturedBothDone;
        }
        break;
    }
    case kFeaturedWaitingForSp:
    case kFeaturedWaitingForMp:
        // In these two states the tile is never -1, so the index is valid. The update may end the
        // wait through applyFeaturedThumbnail.
        if (const int32_t tile = thumbnailTile(); m_thumbnails[tile]) {
            m_thumbnails[tile]->update();
        }
        break;
    case kFeaturedBothDone:
        m_featuredState = kFeaturedIdle;
        break;
    case kFeaturedIdle:
        // A new list is looked at only when idle. One that comes during the thumbnails leaves the
        // flag up and is taken once both are done.
        if (OnlineContent::newOnlineLevelsFlag) {
            restartFeaturedLevels();
        }
        break;
    default:
        break;
    }
}

void MainMenuLayer::linkFeaturedSpTile() {
    engine::Node* tile = m_featuredTiles[kFeaturedSp];
    if (!tile) {
        return;
    }
    addItem(tile, kPadFeaturedSingle, 200.0f, 1.0f);
    addLink(tile, kLinkActivate, kKeyActivate, nullptr);
    // Above the tiles stands the editor panel's lower button.
    if (engine::Node* above = m_communityButton ? m_communityButton : m_editorButton) {
        setLink(tile, 0, kKeyUp, above);
        // The way back down. With both tiles shown, the button above keeps leading here and not to
        // the multiplayer tile.
        setLink(above, 0, kKeyDown, tile);
    }
    // Right leads here from these three buttons; the single-player button is not among them.
    for (int32_t button : {kMulti, kOptionsButton, kExitButton}) {
        if (m_modeButtons[button]) {
            setLink(m_modeButtons[button], 0, kKeyRight, tile);
        }
    }
    // Several buttons lead to the tile, but Left can go back to one only: the options button, or
    // multiplayer when there is no options button.
    engine::Node* left =
        m_modeButtons[kOptionsButton] ? m_modeButtons[kOptionsButton] : m_modeButtons[kMulti];
    if (left) {
        setLink(tile, 0, kKeyLeft, left);
    }
}

// Has two layouts. Beside a single-player tile it is reached from that tile; alone it takes over
// the links that tile would have had.
void MainMenuLayer::linkFeaturedMpTile() {
    engine::Node* tile = m_featuredTiles[kFeaturedMp];
    if (!tile) {
        return;
    }
    addItem(tile, kPadFeaturedMulti, 200.0f, 1.0f);
    addLink(tile, kLinkActivate, kKeyActivate, nullptr);
    engine::Node* above = m_communityButton ? m_communityButton : m_editorButton;
    if (above) {
        setLink(tile, 0, kKeyUp, above);
    }
    engine::Node* single = m_featuredTiles[kFeaturedSp];
    // The pointer alone is not enough: a single-player tile without a level still exists but is
    // hidden, and must not be a target.
    if (m_featuredFound[kFeaturedSp] && single) {
        setLink(tile, 0, kKeyLeft, single);
        setLink(single, 0, kKeyRight, tile);
        return;
    }
    // Only reached without a single-player tile to lead here, so Down from above and Right from
    // the mode buttons come straight to this tile.
    if (above) {
        setLink(above, 0, kKeyDown, tile);
    }
    for (int32_t button : {kMulti, kOptionsButton, kExitButton}) {
        if (m_modeButtons[button]) {
            setLink(m_modeButtons[button], 0, kKeyRight, tile);
        }
    }
    engine::Node* left =
        m_modeButtons[kOptionsButton] ? m_modeButtons[kOptionsButton] : m_modeButtons[kMulti];
    if (left) {
        setLink(tile, 0, kKeyLeft, left);
    }
}
