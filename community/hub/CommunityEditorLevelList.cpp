/*
 * Shows a horizontally scrolling, two-row list of levels to open: saved editor levels for kind 1,
 * official levels for kind 2, tutorials for kind 3. The reader functions build the level entries,
 * the layer owns them, and its cards point into them and are reused for other levels while the
 * list scrolls. Cards therefore have to go before the entries they point to. The per-frame update
 * loads the list when it is marked as not loaded, times the long press that starts delete mode,
 * moves the list and tabs, and decodes waiting pictures. A tab change plays the out animation,
 * drops the cards, swaps the sprite sheets, and then lets update switch the tab and reload.
 */
#include "community/hub/CommunityEditorLevelList.h"

#include "community/feeds/CommunityLayoutTags.h"
#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "community/hub/CommunityHubTags.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"
#include "engine/core/base/Create.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/GreyShader.h"
#include "menus/common/RemoteThumbnail.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFormat.h"
#include "services/util/XmlAttributes.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Sheets for the official single-player and co-op tabs. They are swapped against the multiplayer
// sheets on a tab change, so the two groups are not held together.
constexpr const char* kListPackSheets[] = {"menus/level-pack-0-0.plist", "menus/level-pack-0-1.plist",
                                           "menus/level-pack-0-2.plist", "menus/level-pack-0-3.plist",
                                           "menus/level-pack-1-0.plist", "menus/level-pack-1-1.plist",
                                           "menus/level-pack-1-2.plist", "menus/level-pack-1-3.plist",
                                           "menus/level-pack-2-0.plist", "menus/level-pack-3-0.plist"};
constexpr const char* kListMultiplayerSheets[] = {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"};
// An array of one, so that it can go through setSheets like the longer lists.
constexpr const char* kListTutorialSheet[] = {"editor/tutorial-levels.plist"};
constexpr const char* kListStaticFrame = "editor/level-static.png";
constexpr const char* kListStaticSheet = "editor/usercontent.plist";
// 524288 bytes. A file of exactly this size still passes, one byte more is refused before any
// buffer is allocated.
constexpr int64_t kListMaxPictureBytes = 512 * 1024;

// Moves value towards target by a share of the remaining gap, so the motion slows as it arrives.
// With dt 0.05 the share is one half: from 0 to 100 it goes 50, 75, 87.5 and so on. The share
// passes 1 for dt above 0.1, which would overshoot, so the caller caps dt.
float listSlide(float value, float target, float dt) {
    if (value == target) {
        return value;
    }
    value += (target - value) * 10.0f * dt;
    // The shrinking steps would never quite reach the target, so the last unit is jumped. From
    // then on the equality test above ends the work early.
    return std::fabs(target - value) <= 1.0f ? target : value;
}

// A missing attribute becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string listAttribute(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? std::string(text) : std::string();
}

// Answers by really opening the file for reading, after the name check. What the file holds is not
// examined.
bool listUserFileOpens(const std::string& name) {
    if (!isPlainUserFileName(name)) {
        return false;
    }
    UserFile file;
    return file.open(name, userFileRead, userFileInData);
}

// The own level's picture: a JPEG of at most the thumbnail limits, else null.
engine::Texture2D* listOwnPictureTexture(const std::string& name) {
    if (!isPlainUserFileName(name)) {
        return nullptr;
    }
    UserFile file;
    // The size is tested before the vector is allocated, so an empty or oversized file costs no
    // memory and never reaches the decoder.
    if (!file.open(name, userFileRead, userFileInData) || file.size <= 0 ||
        file.size > kListMaxPictureBytes) {
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.size));
    // A short read gives up, because the rest of the buffer would be zeros rather than picture
    // data.
    if (std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size()) {
        return nullptr;
    }
    // The type is judged from the bytes, not from the file name, so another image format stored
    // under the thumbnail's name is refused.
    if (engine::Image::sniffType(bytes.data(), bytes.size()) != engine::ImageType::Jpeg) {
        return nullptr;
    }
    return RemoteThumbnail::decode(bytes.data(), bytes.size(), RemoteThumbnail::Limits{});
}

// Narrows a label to the limit and leaves one that already fits alone. The test uses the bounding
// box, which includes the current scale, while the new scale is worked out from the unscaled
// content width, so it replaces the old scale instead of multiplying it. Content 400 wide with a
// limit of 240 gets scale 0.6. A zero content width is skipped to avoid dividing by it.
void listFitLabelWidth(engine::Node* label, float limit) {
    if (label && label->getBoundingBox().size.width > limit && label->getContentSize().width > 0.0f) {
        label->setScaleX(limit / label->getContentSize().width);
    }
}

// Gives a localisation key, not display text. Day maps to NOON, and a value outside the three
// named cases counts as night.
const char* listTimeOfDayKey(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return "DAWN";
    case TimeOfDay::Day:
        return "NOON";
    case TimeOfDay::Dusk:
        return "DUSK";
    default:
        return "NIGHT";
    }
}

// Searches the single-player packs in document order and returns the localised name of the first
// match. An unknown pack, or a document without the expected nodes, gives an empty string.
std::string listPackNameOf(int32_t packId) {
    const XmlNode* root = levelPacksDocument.first_node();
    const XmlNode* packs = root ? root->first_node("sp_levels") : nullptr;
    for (const XmlNode* pack = packs ? packs->first_node() : nullptr; pack; pack = pack->next_sibling()) {
        if (xmlIntAttribute(pack, "id", -1) == packId) {
            return localizedText(listAttribute(pack, "name"));
        }
    }
    return std::string();
}

} // namespace

// Orders oldest first and treats equal stamps as equivalent, as a sort predicate must. The list
// wants the newest first and reverses the result afterwards.
bool compareLevelsByTimestamp(const EditorListLevel& left, const EditorListLevel& right) {
    return left.record.timeStamp < right.record.timeStamp;
}

// Formats the stamp in UTC. Stamp 90060 gives "1970-01-02 / 01:01". A stamp that cannot be
// converted gives an empty string.
std::string editorLevelDateText(int64_t timeStamp) {
    const std::time_t time = static_cast<std::time_t>(timeStamp);
    std::tm fields{};
    if (!gmtime_r(&time, &fields)) {
        return std::string();
    }
    // The year field counts from 1900 and the month field from 0, hence the two additions.
    char text[64];
    std::snprintf(text, sizeof text, "%d-%.2d-%.2d / %.2d:%.2d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min);
    return text;
}

// Reads the text as UTC through timegm, matching the gmtime_r used for display, so the device's
// time zone does not shift the date shown. Text that cannot be parsed yields the caller's
// fallback.
int64_t editorLevelTimeStamp(const std::string& text, int64_t fallback) {
    std::tm fields{};
    if (!parseDateTimeFields(text, fields)) {
        return fallback;
    }
    return static_cast<int64_t>(timegm(&fields));
}

// Takes the picture number from characters 8 to 11 of the file name, all of which must be digits.
// A name such as "abcdefgh0012.dat" gives "editor/level-thumb-12.png", because the conversion to a
// number drops the leading zeros. A name shorter than 12 characters, or one with another character
// in that range, gives an empty string and so the static picture.
std::string tutorialThumbnailFrame(const std::string& file) {
    if (file.size() <= 11) {
        return std::string();
    }
    for (size_t i = 8; i < 12; ++i) {
        // The cast matters: isdigit is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        if (!std::isdigit(static_cast<unsigned char>(file[i]))) {
            return std::string();
        }
    }
    // Four checked digits always parse and fit an int, so stoi cannot throw here.
    return "editor/level-thumb-" + std::to_string(std::stoi(file.substr(8, 4))) + ".png";
}

// Builds entries from the saved level index, in index order, keeping those of the wanted mode. An
// entry whose level file does not open is left out, so an index entry that has outlived its file
// does not produce a card. A missing index gives an empty list.
std::vector<std::unique_ptr<EditorListLevel>> readSavedEditorLevels(GameMode gameMode) {
    std::vector<std::unique_ptr<EditorListLevel>> out;
    const XmlNode* levels = EditorLevelIndex::instance().levels();
    for (const XmlNode* entry = levels ? levels->first_node() : nullptr; entry;
         entry = entry->next_sibling()) {
        const int32_t slot = EditorLevelIndex::slotNumber(entry);
        // An entry without a game_mode attribute is read as mode 0.
        if (slot <= 0 || gameModeFrom(xmlIntAttribute(entry, "game_mode", 0)) != gameMode) {
            continue;
        }
        auto level = std::make_unique<EditorListLevel>();
        level->levelFile = editorSlotFileName(slot, EditorSlotFile::level);
        if (!listUserFileOpens(level->levelFile)) {
            continue;
        }
        level->slot = slot;
        OnlineLevel& record = level->record;
        // Saved levels have no official id or pack. Their card shows the date in the subtitle, so
        // the pack number is not looked up for them.
        record.levelId = -1;
        record.packId = 0;
        record.timeOfDay = timeOfDayFrom(xmlIntAttribute(entry, "time_of_day", 0));
        record.gameMode = gameMode;
        record.levelName = xmlTextAttributeOr(entry, "level_name", "NONAME");
        // An unreadable date becomes 0, which puts the level at the end of the newest-first list
        // among ordinary dates.
        record.timeStamp = editorLevelTimeStamp(listAttribute(entry, "time_stamp"), 0);
        record.backgroundLayerChangeCount = xmlIntAttribute(entry, "background_layer_change_count", 0);
        record.testPlayCount = xmlIntAttribute(entry, "test_level_count", 0);
        record.undoCount = xmlIntAttribute(entry, "create_undo_count", 0);
        record.autoThumbnails = xmlIntAttribute(entry, "auto_thumbnails", 1) != 0;
        record.published = xmlIntAttribute(entry, "pub_rc", 0) != 0;
        record.mappedDeviceLevelId = xmlIntAttribute(entry, "mapped_device_level_id", -1);
        record.shortId = listAttribute(entry, "short_id");
        record.localLevelFile = level->levelFile;
        record.localThumbnailFile = editorSlotFileName(slot, EditorSlotFile::thumbnail);
        // When the thumbnail does not open, its name is cleared so the card goes straight to the
        // static picture, and automatic thumbnails are switched on whatever the index says.
        if (!listUserFileOpens(record.localThumbnailFile)) {
            record.localThumbnailFile.clear();
            record.autoThumbnails = true;
        }
        out.push_back(std::move(level));
    }
    return out;
}

// Builds the tutorial entries in document order. They are not sorted later, so the document
// decides the order on screen.
std::vector<std::unique_ptr<EditorListLevel>> readTutorialLevels() {
    std::vector<std::unique_ptr<EditorListLevel>> out;
    const XmlNode* root = editorTutorialsDocument.first_node();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const XmlNode* entry = root ? root->first_node() : nullptr; entry; entry = entry->next_sibling()) {
        const std::string file = listAttribute(entry, "file");
        // The bare name is checked before the folder is put in front of it, as the joined path
        // would no longer be a plain file name.
        if (file.empty() || !isPlainUserFileName(file)) {
            continue;
        }
        auto level = std::make_unique<EditorListLevel>();
        level->tutorial = true;
        level->levelFile = "editor/tutorials/" + file;
        level->imageFrame = tutorialThumbnailFrame(file);
        level->record.levelId = -1;
        level->record.timeOfDay = timeOfDayFrom(xmlIntAttribute(entry, "time_of_day", 0));
        level->record.gameMode = GameMode::SinglePlayer;
        level->record.levelName = xmlTextAttributeOr(entry, "level_name", "NONAME");
        // Tutorials carry no date of their own, so all of them share the moment the list was read.
        level->record.timeStamp = now;
        out.push_back(std::move(level));
    }
    return out;
}

// Builds the official entries for a tab: 1 is multiplayer, 2 is co-op, and any other value gives
// single player. The order is the one the content supplies.
std::vector<std::unique_ptr<EditorListLevel>> readOfficialLevels(int32_t tab) {
    std::vector<std::unique_ptr<OnlineLevel>> records;
    const OnlineContent& content = communityContent();
    if (tab == 1) {
        content.officialMpLevels(records);
    } else if (tab == 2) {
        content.officialCoopLevels(records);
    } else {
        content.officialSpLevels(records);
    }
    std::vector<std::unique_ptr<EditorListLevel>> out;
    for (const std::unique_ptr<OnlineLevel>& record : records) {
        if (!record) {
            continue;
        }
        auto level = std::make_unique<EditorListLevel>();
        // The record is copied because the vector it came from is destroyed when this function
        // returns.
        level->record = *record;
        // These two flags later choose the picture by level id, grey it out, and make selectLevel
        // refuse the level until it is finished.
        level->builtIn = true;
        level->locked = record->unfinished;
        char name[48];
        // Level id 7 gives "levels/level7.dat". The buffer has room for the longest int, sign
        // included.
        std::snprintf(name, sizeof name, "levels/level%d.dat", record->levelId);
        level->levelFile = name;
        out.push_back(std::move(level));
    }
    return out;
}

// ---- The card ----

EditorLevelMonitor* EditorLevelMonitor::create(bool dateMode, bool deleteMode) {
    return engine::initAndAutorelease(new EditorLevelMonitor(), [&](EditorLevelMonitor* monitor) {
        return monitor->initWith(dateMode, deleteMode);
    });
}

// Loads the card layout and takes over its size, with both anchors in the middle, so that scaling
// and wobbling happen around the card's centre. A missing layout makes creation fail, while a
// missing trash sprite does not.
bool EditorLevelMonitor::initWith(bool dateMode, bool deleteMode) {
    if (!Node::init()) {
        return false;
    }
    m_dateMode = dateMode;
    m_card = loadLayoutFile("editor-level-monitor.ccbi", this);
    if (!m_card) {
        return false;
    }
    addChild(m_card);
    const engine::Size size = m_card->getBoundingBox().size;
    setContentSize(size);
    setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_card->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    m_card->setAnchorPoint(engine::Point(0.5f, 0.5f));
    if ((m_trash = engine::Sprite::createWithFrameName("editor/editor-trash.png"))) {
        const engine::Size trash = m_trash->getContentSize();
        const engine::Size card = m_card->getContentSize();
        m_trash->setAnchorPoint(engine::Point(0.5f, 0.5f));
        // Puts the trash in the top left corner. With a 40 by 40 icon on a card 150 high, its
        // centre lies at 20, 130.
        m_trash->setPosition(engine::Point(trash.width * 0.5f, card.height - trash.height * 0.5f));
        // The scale starts at its final value, so a card created during delete mode shows its
        // trash at once instead of growing it.
        m_trash->setScale(deleteMode ? 1.0f : 0.0f);
        m_card->addChildWithZ(m_trash, kTrashZ);
    }
    m_trashTargetScale = deleteMode ? 1.0f : 0.0f;
    return true;
}

// Shows a level on this card. Cards are reused, so each part has to undo what the previous level
// left behind: the name's scale, the subtitle's visibility, the picture and the published icon.
// The pointer is kept without ownership, so the entry must live until the card gets another one or
// is removed. With deferPicture set, a saved level's own picture waits for loadPendingPicture.
void EditorLevelMonitor::setLevel(const EditorListLevel* level, bool deferPicture) {
    m_level = level;
    if (!level || !m_card) {
        return;
    }
    const OnlineLevel& record = level->record;
    const float width = m_card->getContentSize().width;
    const float height = m_card->getContentSize().height;
    engine::Node* texts = m_card->findChildByTag(EditorLevelMonitorTags::kTexts);
    // The dynamic_cast turns a missing node, or one of another type, into null, so a layout
    // without this label is simply skipped.
    if (auto* name = dynamic_cast<engine::LabelBMFont*>(
            texts ? texts->findChildByTag(EditorLevelMonitorTags::kName) : nullptr)) {
        name->setText(record.levelName);
        // An earlier, longer name may have narrowed the label, and the fit below can only narrow
        // it further, so the full width has to come back first.
        if (name->getScaleX() < 1.0f) {
            name->setScaleX(1.0f);
        }
        listFitLabelWidth(name, 0.8f * width);
    }
    if (auto* subtitle = dynamic_cast<engine::LabelBMFont*>(
            texts ? texts->findChildByTag(EditorLevelMonitorTags::kSubtitle) : nullptr)) {
        // A multiplayer level shown earlier on this card may have hidden the subtitle.
        subtitle->setVisible(true);
        // The order of the cases counts: date mode wins over everything else, and the tutorial
        // test comes before the game mode because tutorials are recorded as single player.
        if (m_dateMode) {
            subtitle->setText(editorLevelDateText(record.timeStamp));
        } else if (level->tutorial) {
            subtitle->setText(localizedText("EDITOR_TUTORIAL"));
        } else if (record.gameMode == GameMode::Multiplayer) {
            subtitle->setVisible(false);
        } else {
            const std::string pack = listPackNameOf(record.packId);
            // Packs with an id above 1 show their name alone. For ids up to 1 the time of day is
            // added, so pack 1 at dusk reads as the pack name, " - " and the localised DUSK text.
            subtitle->setText(
                record.packId > 1 ? pack : pack + " - " + localizedText(listTimeOfDayKey(record.timeOfDay)));
        }
        if (subtitle->getScaleX() < 0.3f) {
            subtitle->setScaleX(0.3f);
        }
        listFitLabelWidth(subtitle, 0.75f * width);
    }
    updateThumbnail(deferPicture);
    // The icon is removed and decided anew, since the level that earned it may no longer be the
    // one on this card.
    if (m_published) {
        m_published->removeFromParentWithCleanup(true);
        m_published = nullptr;
    }
    if (!record.shortId.empty() &&
        communityContent().communityProgress().isPublishedShortId(record.shortId) &&
        (m_published = engine::Sprite::createWithFrameName("editor/publish-icon.png"))) {
        m_published->setScale(0.5f);
        m_published->setPosition(engine::Point(34.0f, height - 30.0f));
        m_card->addChildWithZ(m_published, kPublishedZ);
    }
}

// Does nothing unless a picture was put off. The pending flag is cleared before the attempt, so a
// file that fails to decode is not tried again on every frame.
void EditorLevelMonitor::loadPendingPicture() {
    if (m_picturePending) {
        updateThumbnail(false);
    }
}

// Replaces the picture. Official levels and tutorials look for a frame in the loaded sheets, saved
// levels decode their own file, and whatever yields no sprite ends at the static picture. The old
// sprite is removed first in all cases.
void EditorLevelMonitor::updateThumbnail(bool deferPicture) {
    m_picturePending = false;
    if (m_thumbnail) {
        m_thumbnail->removeFromParentWithCleanup(true);
        m_thumbnail = nullptr;
    }
    if (!m_level || !m_card) {
        return;
    }
    const OnlineLevel& record = m_level->record;
    const float width = m_card->getContentSize().width;
    const float height = m_card->getContentSize().height;
    const engine::Point place(width * 0.5f, height * 0.7f);
    bool framed = false;
    engine::Sprite* sprite = nullptr;
    if (m_level->builtIn) {
        char name[64];
        std::snprintf(name, sizeof name,
                      record.gameMode == GameMode::Multiplayer ? "menus/mp-level-thumb-%d.png"
                                                               : "menus/level-thumb-%d.png",
                      thumbnailForLevel(record.levelId));
        // Looking for the frame first lets a level whose sheet is not loaded fall through to the
        // static picture.
        if (engine::SpriteFrameCache::instance()->findFrame(name)) {
            sprite = engine::Sprite::createWithFrameName(name);
        }
    } else if (m_level->tutorial) {
        if (!m_level->imageFrame.empty() &&
            engine::SpriteFrameCache::instance()->findFrame(m_level->imageFrame)) {
            sprite = engine::Sprite::createWithFrameName(m_level->imageFrame);
            // Tutorial pictures and decoded saved pictures get player frames around them, while
            // official thumbnails do not.
            framed = sprite != nullptr;
        }
    } else if (!record.localThumbnailFile.empty() && deferPicture) {
        // No sprite is made yet, so the static picture below stands in until update asks for the
        // real one.
        m_picturePending = true;
    } else if (!record.localThumbnailFile.empty()) {
        if (engine::Texture2D* texture = listOwnPictureTexture(record.localThumbnailFile)) {
            sprite = engine::Sprite::createWithTexture(texture);
            framed = sprite != nullptr;
        }
    }
    if (sprite) {
        m_thumbnail = sprite;
        sprite->setScale(fitScale(sprite, m_card) * 0.75f);
        sprite->setPosition(place);
        if (m_level->builtIn && m_level->locked) {
            applyGreyShader(sprite);
        }
        m_card->addChildWithZ(sprite, kThumbnailZ);
        if (framed) {
            addPlayerFrames(sprite, 0.0f);
        }
        return;
    }
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    // The static sheet is loaded on first need. Testing for the frame keeps later cards from
    // loading it again.
    if (!frames->findFrame(kListStaticFrame)) {
        frames->addFramesFromFile(kListStaticSheet);
    }
    if ((m_thumbnail = engine::Sprite::createWithFrameName(kListStaticFrame))) {
        const engine::Size size = m_thumbnail->getContentSize();
        if (size.width > 0.0f && size.height > 0.0f) {
            // The smaller ratio keeps the proportions and fits both sides. A 480 by 320 picture on
            // a 240 by 200 card has ratios 0.5 and 0.625, so its scale is 0.75 times 0.5, which is
            // 0.375.
            m_thumbnail->setScale(0.75f * std::min(width / size.width, height / size.height));
        }
        m_thumbnail->setPosition(place);
        // A locked level looks locked whatever picture stands for it.
        if (m_level->builtIn && m_level->locked) {
            applyGreyShader(m_thumbnail);
        }
        m_card->addChildWithZ(m_thumbnail, kThumbnailZ);
    }
}

// Runs one animation frame and is called by the list's own update, which passes the pressed index
// and the mode. Each frame sets new targets and moves the scales part of the way there, so a
// change of mode needs no extra call to the card.
void EditorLevelMonitor::update(float dt, int32_t selectedIndex, bool deleteMode) {
    if (deleteMode) {
        m_targetScale = 1.0f;
        m_trashTargetScale = 1.0f;
        // The phase runs up and down between about -0.05 and 0.05. Ten times its sine gives a
        // swing of roughly half a degree to each side, and a full swing takes about 0.2 seconds.
        if (m_wobbleRising) {
            m_phase += dt;
            if (m_phase > 0.05f) {
                m_wobbleRising = false;
            }
        } else {
            m_phase -= dt;
            if (m_phase <= -0.05f) {
                m_wobbleRising = true;
            }
        }
        m_rotation = std::sin(m_phase) * 10.0f;
        setRotation(m_rotation);
    } else {
        // The tag holds the level index shown by the card. With nothing pressed the index is -1,
        // which matches no card, so all return to normal size.
        m_targetScale = getTag() == selectedIndex ? 1.1f : 1.0f;
        m_trashTargetScale = 0.0f;
        if (m_rotation != 0.0f) {
            m_rotation = 0.0f;
            setRotation(0.0f);
        }
    }
    // At most the whole way in one frame, so that a long frame never overshoots.
    const float step = std::min(10.0f * dt, 1.0f);
    // With dt 0.02 the step is 0.2, so a card at scale 1.0 heading for 1.1 reaches 1.02 in this
    // frame.
    setScale(getScale() + (m_targetScale - getScale()) * step);
    if (m_trash) {
        m_trash->setScale(m_trash->getScale() + (m_trashTargetScale - m_trash->getScale()) * step);
    }
}

// ---- The list ----

CommunityEditorLevelListLayer* CommunityEditorLevelListLayer::create(int32_t kind) {
    return engine::initAndAutorelease(
        new CommunityEditorLevelListLayer(),
        [&](CommunityEditorLevelListLayer* layer) { return layer->initWith(kind); });
}

// The cards go first, because they show frames from the sheets released next and point into the
// level entries, which are destroyed after this body.
CommunityEditorLevelListLayer::~CommunityEditorLevelListLayer() {
    for (EditorLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    unloadPackSheets();
    unloadMultiplayerSheets();
    if (m_tutorialSheetLoaded) {
        setSheets(kListTutorialSheet, 1, false);
    }
}

// Prepares the scroll view and tabs but not the list itself, which the first update loads. A kind
// outside 1 to 3 is treated as 1.
bool CommunityEditorLevelListLayer::initWith(int32_t kind) {
    if (!Layer::init()) {
        return false;
    }
    m_kind = kind < 1 || kind > 3 ? 1 : kind;
    setKeypadEnabled(true);
    // The sheets must be in the cache before cards are made, or the cards would settle for the
    // static picture.
    if (m_kind == 2) {
        loadPackSheets();
    } else if (m_kind == 3) {
        setSheets(kListTutorialSheet, 1, true);
        m_tutorialSheetLoaded = true;
    }
    const engine::Size window = engine::Director::instance()->getWindowSize();
    m_windowWidth = window.width;
    m_container = engine::Layer::create();
    if (m_container) {
        m_container->setTag(0);
        m_scrollView =
            engine::ui::ScrollView::create(engine::Size(window.width, window.height * 0.8f), m_container);
    }
    if (m_scrollView) {
        m_scrollView->setDirection(engine::ui::ScrollView::kDirectionHorizontal);
        // The list starts one window width to the right with its target at the same place, so it
        // waits off screen until loading sets the target to 0.
        m_scrollView->setPosition(engine::Point(window.width, window.height * 0.075f));
        m_scrollTargetX = window.width;
        m_scrollView->setDelegate(this);
        m_scrollView->setTouchPriority(kTouchPriority);
        // The scroll view must let touches through, because this layer follows the same touches to
        // recognise taps and long presses.
        m_scrollView->swallowsTouches = false;
        addChildWithZAndTag(m_scrollView, 1, kScrollViewTag);
    } else {
        // Without a scroll view nothing keeps the container alive, so the pointer is dropped. The
        // other methods test for null and then make no cards.
        m_container = nullptr;
    }
    // Tutorials are not split by game mode and so get no tabs.
    if (m_kind != 3 && (m_tabMenu = loadLayoutFile("editor-show-menu.ccbi", this))) {
        m_tabTargetY = kHiddenTabsY;
        m_tabMenu->setPosition(engine::Point(window.width * 0.5f, kHiddenTabsY));
        addChildWithZ(m_tabMenu, 10);
        for (int32_t i = 0; i < 3; ++i) {
            engine::Node* tab = m_tabMenu->findChildByTag(ShowMenuTabTags::kFirstTab + i);
            if (!tab) {
                continue;
            }
            // The layout's tabs run single player, co-op, versus; the highlights are kept by mode.
            const int32_t mode = i == 1 ? 2 : (i == 2 ? 1 : 0);
            engine::Node* holder = tab->findChildByTag(ShowMenuTabTags::kHighlightHolder);
            m_highlights[mode] = holder ? holder->findChildByTag(ShowMenuTabTags::kHighlight) : nullptr;
            if (engine::Node* caption = tab->findChildByTag(ShowMenuTabTags::kCaption)) {
                shrinkToWidth(caption, false, tab->getContentSize().width * 0.95f);
            }
        }
        showTabHighlight(0);
    }
    // While this animation runs, selectLevel and requestTab ignore input.
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

// Touches are taken one at a time and not swallowed, so the scroll view can handle the same
// finger.
void CommunityEditorLevelListLayer::onEnter() {
    Layer::onEnter();
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = false;
    setTouchEnabled(true);
}

// The end of a running touch may not arrive once touches are off. Without forgetting it,
// onTouchBegan would refuse new touches after the layer is entered again.
void CommunityEditorLevelListLayer::onExit() {
    setTouchEnabled(false);
    forgetTouch();
    Layer::onExit();
}

// Connects the button names in the tab layout to methods. The strings must match the layout
// exactly, including the trailing colon.
engine::MenuSelector CommunityEditorLevelListLayer::resolveMenuItemSelector(engine::Object*,
                                                                            const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityEditorLevelListLayer> handlers[] = {
        {"showSPPressed:", &CommunityEditorLevelListLayer::showSPPressed},
        {"showCOOPPressed:", &CommunityEditorLevelListLayer::showCOOPPressed},
        {"showMPPressed:", &CommunityEditorLevelListLayer::showMPPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// Loads or releases a group of sheets. Releasing the frames alone would leave the image in the
// texture cache, so the texture is looked up through the sheet and removed too. Cards using the
// frames should be gone by then.
void CommunityEditorLevelListLayer::setSheets(const char* const* sheets, size_t count, bool load) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    for (size_t i = 0; i < count; ++i) {
        if (load) {
            // A sheet the data lacks leaves its cards with the static picture.
            frames->addFramesFromFile(sheets[i]);
            continue;
        }
        frames->removeFramesFromFile(sheets[i]);
        const std::string texture = plistTextureFileName(sheets[i]);
        if (!texture.empty()) {
            engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
        }
    }
}

// The flag makes a repeated call harmless and tells the matching unload whether there is anything
// to release. The multiplayer pair below works the same way.
void CommunityEditorLevelListLayer::loadPackSheets() {
    if (!m_packSheetsLoaded) {
        setSheets(kListPackSheets, std::size(kListPackSheets), true);
        m_packSheetsLoaded = true;
    }
}

void CommunityEditorLevelListLayer::unloadPackSheets() {
    if (m_packSheetsLoaded) {
        setSheets(kListPackSheets, std::size(kListPackSheets), false);
        m_packSheetsLoaded = false;
    }
}

void CommunityEditorLevelListLayer::loadMultiplayerSheets() {
    if (!m_multiplayerSheetsLoaded) {
        setSheets(kListMultiplayerSheets, std::size(kListMultiplayerSheets), true);
        m_multiplayerSheetsLoaded = true;
    }
}

void CommunityEditorLevelListLayer::unloadMultiplayerSheets() {
    if (m_multiplayerSheetsLoaded) {
        setSheets(kListMultiplayerSheets, std::size(kListMultiplayerSheets), false);
        m_multiplayerSheetsLoaded = false;
    }
}

// Places a card from its index alone, so a reused card lands exactly where a new one would. Two
// indexes share a column: 4 and 5 are both in the third. Even indexes form the upper row and odd
// ones the lower, with small height offsets for an uneven look. At window height 320, index 0 lies
// at y 254.4, index 2 at 267.2, index 1 at 24 and index 3 at 36.8.
engine::Point CommunityEditorLevelListLayer::cardPosition(int32_t index, float windowHeight) {
    const float x = kCardWidth * 0.5f + 25.0f + (kCardWidth + 16.0f) * static_cast<float>(index / 2);
    float d;
    if (index % 2 == 0) {
        d = index % 4 == 0 ? 0.42f : 0.46f;
    } else {
        d = index % 3 == 0 ? -0.26f : -0.30f;
    }
    return engine::Point(x, 0.375f * windowHeight + 320.0f * d);
}

void CommunityEditorLevelListLayer::showTabHighlight(int32_t tab) {
    for (int32_t i = 0; i < 3; ++i) {
        if (m_highlights[i]) {
            m_highlights[i]->setVisible(i == tab);
        }
    }
}

// Starts a tab change but does not carry it out: update switches the tab once the out animation is
// over. Requests for the current tab, during an animation, or in the tutorial list are ignored.
void CommunityEditorLevelListLayer::requestTab(int32_t tab) {
    if (tab == m_currentTab || menuAnimationDirection() != kIdle || m_kind == 3) {
        return;
    }
    // The flag has to be set before the animation starts, because onMenuAnimationStarted reads it
    // to decide whether the tabs stay on screen.
    m_tabChangeRequested = true;
    m_requestedTab = tab;
    showTabHighlight(tab);
    startMenuAnimation(0.0f, kOut);
}

void CommunityEditorLevelListLayer::showSPPressed(engine::Object*) {
    requestTab(0);
}

// Co-op is tab 2 and versus is tab 1. The same numbers index the highlights and select the levels
// to read, so they must stay in step.
void CommunityEditorLevelListLayer::showCOOPPressed(engine::Object*) {
    requestTab(2);
}

void CommunityEditorLevelListLayer::showMPPressed(engine::Object*) {
    requestTab(1);
}

// Going out pushes the list past the right edge. The tabs leave as well when the screen closes,
// but stay for a tab change. Coming in sets just the tabs' target, since the list's own target is
// set once its levels are loaded.
void CommunityEditorLevelListLayer::onMenuAnimationStarted(int direction) {
    if (direction == kOut) {
        m_scrollTargetX = 1.25f * m_windowWidth;
        if (!m_tabChangeRequested) {
            m_tabTargetY = kHiddenTabsY;
        }
    } else if (direction == kIn) {
        m_tabTargetY = safeAreaTop();
    }
}

// Acts only at the end of an out animation caused by a tab change. The cards are removed before
// their sheets are released, and the new tab's sheets are loaded before update builds new cards.
void CommunityEditorLevelListLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut || !m_tabChangeRequested) {
        return;
    }
    for (EditorLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    if (m_scrollView) {
        m_scrollView->setPositionX(0.0f);
    }
    if (m_kind == 2) {
        if (m_requestedTab == 1) {
            unloadPackSheets();
            loadMultiplayerSheets();
        } else {
            unloadMultiplayerSheets();
            loadPackSheets();
        }
    }
}

// Empties the list and makes the next update read it again. Cards are removed before the entries
// they point to. Delete mode is left as it is, so several levels can be deleted in a row.
void CommunityEditorLevelListLayer::clearList() {
    for (EditorLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    m_levels.clear();
    m_loaded = false;
}

// Runs on every frame and does its work only after m_loaded was cleared. An empty result also
// counts as loaded, so the files are not read again each frame.
void CommunityEditorLevelListLayer::loadListIfNeeded() {
    if (m_loaded) {
        return;
    }
    std::vector<std::unique_ptr<EditorListLevel>> levels;
    if (m_kind == 1) {
        levels = readSavedEditorLevels(gameModeFrom(m_currentTab));
    } else if (m_kind == 2) {
        levels = readOfficialLevels(m_currentTab);
    } else {
        levels = readTutorialLevels();
    }
    if (m_kind == 1) {
        std::stable_sort(
            levels.begin(), levels.end(),
            [](const std::unique_ptr<EditorListLevel>& a, const std::unique_ptr<EditorListLevel>& b) {
                return compareLevelsByTimestamp(*a, *b);
            });
        // Gives newest first. Since the sort is stable, reversing also turns round entries with
        // equal stamps: of two such levels, the later one in the index comes first.
        std::reverse(levels.begin(), levels.end());
    }
    // The old cards point into the old entries, which the move below destroys.
    for (EditorLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    m_levels = std::move(levels);
    resetContainer();
    createCards();
    // Lets the waiting list slide in from the right.
    m_scrollTargetX = 0.0f;
    m_loaded = true;
}

// Sizes the scrollable area to the last card plus the same 25 unit margin as on the left, and
// never narrower than the window. An empty list keeps the previous size.
void CommunityEditorLevelListLayer::resetContainer() {
    for (EditorLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    if (m_levels.empty() || !m_container || !m_scrollView) {
        return;
    }
    const float windowHeight = engine::Director::instance()->getWindowSize().height;
    const float last = cardPosition(static_cast<int32_t>(m_levels.size()) - 1, windowHeight).x;
    const engine::Size size(std::max(m_windowWidth, last + kCardWidth * 0.5f + 25.0f),
                            m_scrollView->getViewSize().height);
    m_container->setContentSize(size);
    m_scrollView->setContentSize(size);
}

// Creates cards for about three window widths instead of one per level. Levels further right are
// reached when scrollViewScrolled moves existing cards to them.
void CommunityEditorLevelListLayer::createCards() {
    if (!m_container || !m_scrollView) {
        return;
    }
    const float windowHeight = engine::Director::instance()->getWindowSize().height;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        const engine::Point place = cardPosition(static_cast<int32_t>(i), windowHeight);
        // Positions never move left as the index grows, so the first card beyond the limit ends
        // the loop.
        if (place.x - kCardWidth * 0.5f > 3.0f * m_windowWidth) {
            break;
        }
        EditorLevelMonitor* card = EditorLevelMonitor::create(m_kind == 1, m_deleteMode);
        if (!card) {
            break;
        }
        card->setPosition(place);
        // The tag is the link between a card and its entry in m_levels. Hit tests, highlighting
        // and reuse all depend on it.
        card->setTag(static_cast<int32_t>(i));
        // Cards in the window decode their pictures at once, the others one a frame after.
        card->setLevel(m_levels[i].get(), place.x - kCardWidth * 0.5f > m_windowWidth);
        m_container->addChild(card);
        // Cards stay in index order from front to back without gaps, which the reuse during
        // scrolling relies on.
        m_cards.push_back(card);
    }
    if (m_cards.empty()) {
        return;
    }
    const float right = m_cards.back()->getPositionX() + kCardWidth * 0.5f;
    if (m_windowWidth > right + 25.0f) {
        // Centres a list that does not fill the window. With a window of 1000 and a right edge at
        // 700 the shift is 137.5, which leaves 162.5 free on both sides. Scrolling is switched
        // off, as everything is already visible.
        const float shift = (m_windowWidth - (right + 25.0f)) * 0.5f;
        for (EditorLevelMonitor* card : m_cards) {
            card->setPositionX(card->getPositionX() + shift);
        }
        m_scrollView->setTouchEnabled(false);
        const engine::Size size(m_windowWidth, m_scrollView->getViewSize().height);
        m_container->setContentSize(size);
        m_scrollView->setContentSize(size);
    } else {
        // An earlier, shorter list may have switched scrolling off.
        m_scrollView->setTouchEnabled(true);
    }
}

// Returns null when the level has no card at the moment, for instance because it was scrolled far
// away.
EditorLevelMonitor* CommunityEditorLevelListLayer::cardWithIndex(int32_t index) const {
    for (EditorLevelMonitor* card : m_cards) {
        if (card->getTag() == index) {
            return card;
        }
    }
    return nullptr;
}

// Moves cards from one end of the list to the other as it scrolls. With a window 1000 wide, the
// front card is reused once its right edge passes -1000, and the back card once its left edge
// passes 2000, provided there is a further level on the other side. Adding the container's offset
// turns list positions into positions in the view.
void CommunityEditorLevelListLayer::scrollViewScrolled(engine::ui::ScrollView*) {
    if (m_cards.empty() || !m_container) {
        return;
    }
    const float windowHeight = engine::Director::instance()->getWindowSize().height;
    const float offset = m_container->getPositionX();
    const int32_t count = static_cast<int32_t>(m_levels.size());
    // One fast scroll can pass several cards, so the check repeats until neither end moves. The
    // count limits the moves, to 42 for 20 levels, should the two conditions keep undoing each
    // other.
    for (size_t guard = 0; guard < m_levels.size() * 2 + 2; ++guard) {
        EditorLevelMonitor* front = m_cards.front();
        EditorLevelMonitor* back = m_cards.back();
        if (offset + front->getPositionX() + kCardWidth * 0.5f < -m_windowWidth &&
            back->getTag() + 1 < count) {
            const int32_t index = back->getTag() + 1;
            m_cards.pop_front();
            front->setTag(index);
            // The picture is put off, so that scrolling does not wait for files to be decoded.
            front->setLevel(m_levels[static_cast<size_t>(index)].get(), true);
            front->setPosition(cardPosition(index, windowHeight));
            m_cards.push_back(front);
        } else if (offset + back->getPositionX() - kCardWidth * 0.5f > 2.0f * m_windowWidth &&
                   front->getTag() > 0) {
            const int32_t index = front->getTag() - 1;
            m_cards.pop_back();
            back->setTag(index);
            back->setLevel(m_levels[static_cast<size_t>(index)].get(), true);
            back->setPosition(cardPosition(index, windowHeight));
            m_cards.push_front(back);
        } else {
            break;
        }
    }
}

// Converts the point into each card's own space, so the test holds while a card is scaled or
// wobbling. Returns the level index, or -1 when no card is hit.
int32_t CommunityEditorLevelListLayer::cardAt(const engine::Point& point) const {
    for (EditorLevelMonitor* card : m_cards) {
        const engine::Size size = card->getContentSize();
        const engine::Point local = card->convertToNodeSpace(point);
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height) {
            return card->getTag();
        }
    }
    return -1;
}

// Returns the given index when the point lies on that card's trash, else -1. It is asked in delete
// mode only, as the trash is shrunk to nothing otherwise.
int32_t CommunityEditorLevelListLayer::trashAt(int32_t index, const engine::Point& point) const {
    EditorLevelMonitor* card = cardWithIndex(index);
    engine::Sprite* trash = card ? card->trash() : nullptr;
    if (!trash) {
        return -1;
    }
    const engine::Size size = trash->getContentSize();
    const engine::Point local = trash->convertToNodeSpace(point);
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height ? index : -1;
}

void CommunityEditorLevelListLayer::forgetTouch() {
    m_touch = nullptr;
    m_touchedIndex = -1;
    m_currentIndex = -1;
    m_touchedTrash = -1;
}

// Follows one finger at a time and refuses others until it ends. A touch beside the cards is
// accepted as well, because tapping empty space is how delete mode is left.
bool CommunityEditorLevelListLayer::onTouchBegan(engine::Touch* touch, void*) {
    if (m_touch) {
        return false;
    }
    m_touch = touch;
    m_touchStart = touch->getLocation();
    m_touchedIndex = cardAt(m_touchStart);
    // Remembers whether the press began on the trash, since deleting needs both the start and the
    // end of the touch to be there.
    m_touchedTrash = m_deleteMode && m_touchedIndex >= 0 ? trashAt(m_touchedIndex, m_touchStart) : -1;
    m_currentIndex = m_touchedIndex;
    return true;
}

// Gives up the press when the finger leaves the card, or when the list has scrolled and the finger
// is more than half a card width from its start. The squares are compared to avoid a root. A press
// given up does not come back, even if the finger returns.
void CommunityEditorLevelListLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    const engine::Point point = touch->getLocation();
    const int32_t under = cardAt(point);
    const float dx = point.x - m_touchStart.x;
    const float dy = point.y - m_touchStart.y;
    const bool moved =
        m_scrollView && m_scrollView->isTouchMoved() && dx * dx + dy * dy > kCardWidth * kCardWidth * 0.25f;
    if (under != m_touchedIndex || moved) {
        m_touchedIndex = -1;
        m_currentIndex = -1;
        m_touchedTrash = -1;
    }
}

// A tap counts when it ends on the card where it began. Normally it selects the level, while in
// delete mode it deletes the level if the trash was hit, and otherwise does nothing.
void CommunityEditorLevelListLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    m_touch = nullptr;
    const engine::Point point = touch->getLocation();
    const int32_t under = cardAt(point);
    const int32_t touched = m_touchedIndex;
    const int32_t trash = m_touchedTrash;
    // The state is copied and cleared before acting, so that the actions below start with no press
    // left over.
    m_touchedIndex = -1;
    m_currentIndex = -1;
    m_touchedTrash = -1;
    if (touched >= 0 && under == touched) {
        if (!m_deleteMode) {
            selectLevel(touched);
        } else if (trash >= 0 && trashAt(touched, point) == touched) {
            EditorLevelMonitor* card = cardWithIndex(touched);
            const EditorListLevel* level = card ? card->level() : nullptr;
            const int32_t slot = level ? level->slot : -1;
            const int32_t result = deleteEditorLevelSlot(slot);
            // A result other than 0 means the deletion failed. The code is shown and the list
            // stays as it was.
            if (result != 0) {
                char message[96];
                std::snprintf(message, sizeof message, "SOMETHING WENT WRONG\nERROR CODE: %i", result);
                if (auto* popup =
                        engine::ui::PopupLayer::create("DELETE LEVEL", message, nullptr, nullptr, false)) {
                    popup->setPosition(engine::Point(0.0f, 0.0f));
                    addChildWithZAndTag(popup, 100, kPopupTag);
                }
                return;
            }
            World* world = World::instance();
            // If the deleted level is the one open in the editor, it loses its slot number. Later
            // checks for a slot above 0 then no longer take it for a stored level.
            if (world && world->m_editor && world->m_level && world->m_level->slotNumber == slot) {
                world->m_level->slotNumber = -1;
            }
            clearList();
        }
        return;
    }
    // Leaves delete mode when the touch ends on empty space with no press pending. The finger
    // whose long press started the mode also has no press pending, but it normally lifts over its
    // card, so the mode stays on.
    if (m_deleteMode && touched < 0 && under < 0) {
        setDeleteMode(false);
    }
}

void CommunityEditorLevelListLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch == m_touch) {
        forgetTouch();
    }
}

// Acts on code 1 alone and passes it to the parent screen. While a popup is open the key is
// ignored, so the screen does not close underneath it.
void CommunityEditorLevelListLayer::onSystemKey(int code) {
    if (code != 1) {
        return;
    }
    if (auto* loader = dynamic_cast<CommunityEditorLoadLayer*>(getParent())) {
        if (!findChildByTag(kPopupTag)) {
            loader->backPressed();
        }
    }
}

void CommunityEditorLevelListLayer::onButtonDown(int, engine::PadButton button) {
    if (button == engine::PadButton::B) {
        onSystemKey(1);
    }
}

// Only saved levels can be deleted, so other kinds ignore this. The pending press is dropped so
// that lifting the finger does not also select the level, but the touch itself stays tracked until
// it ends. The cards pick up the mode in their next update.
void CommunityEditorLevelListLayer::setDeleteMode(bool on) {
    if (m_kind != 1 || m_deleteMode == on) {
        return;
    }
    m_deleteMode = on;
    m_touchedIndex = -1;
    m_currentIndex = -1;
    m_touchedTrash = -1;
    m_holdTime = 0.0f;
}

// Decides what a tap leads to: a notice for a locked official level, a question about the copy
// being edited, or opening the level directly. Taps during a menu animation are ignored.
void CommunityEditorLevelListLayer::selectLevel(int32_t index) {
    if (!getParent() || menuAnimationDirection() != kIdle || index < 0 ||
        index >= static_cast<int32_t>(m_levels.size())) {
        return;
    }
    const EditorListLevel& level = *m_levels[static_cast<size_t>(index)];
    if (m_kind == 2 && level.locked) {
        std::string message;
        switch (level.record.gameMode) {
        case GameMode::SinglePlayer:
            message = localizedText("COMPLETE_LEVEL_IN_SP");
            break;
        case GameMode::Multiplayer:
            message = localizedText("COMPLETE_LEVEL_IN_MP");
            break;
        case GameMode::Coop:
            message = localizedText("COMPLETE_LEVEL_IN_COOP");
            break;
        default:
            message = "YOU NEED TO COMPLETE THE LEVEL IN GAME FIRST";
            break;
        }
        if (auto* popup = engine::ui::PopupLayer::create(localizedText("LEVEL_LOCKED"), message, nullptr,
                                                         nullptr, false)) {
            popup->setPosition(engine::Point(0.0f, 0.0f));
            addChildWithZAndTag(popup, 100, kPopupTag);
        }
        return;
    }
    // Stored before the question is asked, because the answer arrives later and opens the level
    // with this index.
    m_selectedIndex = index;
    World* world = World::instance();
    EditorController* controller = EditorController::instance;
    if (world && world->m_editor && controller && controller->levelIsCopy()) {
        const int32_t slot = world->m_level ? world->m_level->slotNumber : -1;
        // The question is asked only if the copy is in a slot and at least two undo snapshots were
        // pushed. With one snapshot the copy's slot is deleted without asking.
        if (slot >= 1 && controller->undoSnapshotsPushed() >= 2) {
            if (findChildByTag(kPopupTag)) {
                return;
            }
            auto* popup = engine::ui::PopupLayer::create(
                localizedText("EDITOR_KEEP_COPY_HEADER"), localizedText("EDITOR_KEEP_COPY_TEXT"), this,
                static_cast<engine::ui::LayoutControlSelector>(
                    &CommunityEditorLevelListLayer::onKeepCopyAnswered),
                false);
            if (popup) {
                popup->addButton(localizedText("YES"), 2);
                popup->addButton(localizedText("NO"), 0);
                popup->setPosition(engine::Point(0.0f, 0.0f));
                addChildWithZAndTag(popup, 100, kPopupTag);
                return;
            }
        }
        // Also reached when the popup could not be created. Without a slot the deletion does
        // nothing.
        openLevel(index, true);
        return;
    }
    openLevel(index, false);
}

void CommunityEditorLevelListLayer::deleteCurrentEditorSlot() {
    World* world = World::instance();
    const int32_t slot = world && world->m_level ? world->m_level->slotNumber : -1;
    if (slot > 0) {
        deleteEditorLevelSlot(slot);
    }
}

void CommunityEditorLevelListLayer::onKeepCopyAnswered(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    const bool yes = button && button->getTag() != 0;
    if (yes && dynamic_cast<CommunityEditorLoadLayer*>(getParent())) {
        deleteCurrentEditorSlot();
    }
    openLevel(m_selectedIndex, false);
}

// The index is tested again, since time may have passed between the choice and the answer to the
// question.
void CommunityEditorLevelListLayer::openLevel(int32_t index, bool deleteCurrentSlot) {
    auto* loader = dynamic_cast<CommunityEditorLoadLayer*>(getParent());
    if (!loader || index < 0 || index >= static_cast<int32_t>(m_levels.size())) {
        return;
    }
    // Deletion comes before opening, because the slot number is taken from the level the world
    // holds at this moment.
    if (deleteCurrentSlot) {
        deleteCurrentEditorSlot();
    }
    // The loader receives a pointer into m_levels, which stays owned by this layer. The two flags
    // tell it whether the level is official or a tutorial.
    loader->openLevel(m_levels[static_cast<size_t>(index)].get(), m_kind == 2, m_kind == 3);
}

// Drives the whole screen. Loading comes first, so that new cards take part in this same frame.
void CommunityEditorLevelListLayer::update(float dt) {
    loadListIfNeeded();
    // The timer runs while one finger rests on the card it pressed. Lifting, dragging away or
    // entering delete mode clears the press, and the timer starts again from 0.
    if (!m_deleteMode && m_touch && m_touchedIndex >= 0 && m_touchedIndex == m_currentIndex) {
        m_holdTime += dt;
        if (m_holdTime >= kHoldSeconds) {
            setDeleteMode(true);
        }
    } else {
        m_holdTime = 0.0f;
    }
    // Limits a slide to half of the remaining gap per frame. After a long pause the full dt would
    // carry the list and tabs past their targets.
    const float step = std::min(dt, 0.05f);
    stepMenuAnimation(step);
    if (m_scrollView) {
        m_scrollView->setPositionX(listSlide(m_scrollView->getPositionX(), m_scrollTargetX, step));
    }
    if (m_tabMenu) {
        m_tabMenu->setPositionY(listSlide(m_tabMenu->getPositionY(), m_tabTargetY, step));
    }
    bool decoded = false;
    for (EditorLevelMonitor* card : m_cards) {
        card->update(dt, m_currentIndex, m_deleteMode);
        // At most one picture is decoded per frame, so a row of new cards does not stall the
        // animation. Until its turn comes, a card shows the static picture.
        if (!decoded && card->picturePending()) {
            card->loadPendingPicture();
            decoded = true;
        }
    }
    // The second half of a tab change, once the out animation is over. Clearing m_loaded makes the
    // next frame read the new tab's levels while the in animation starts.
    if (menuAnimationDirection() == kIdle && m_tabChangeRequested) {
        m_tabChangeRequested = false;
        if (m_requestedTab != -1 && m_requestedTab != m_currentTab) {
            m_currentTab = m_requestedTab;
            m_requestedTab = -1;
            m_loaded = false;
            startMenuAnimation(0.0f, kIn);
        }
        m_requestedTab = -1;
    }
}
