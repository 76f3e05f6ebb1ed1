/*
 * Builds a banner from a kind and a text, then either leaves it still for the caller to place or
 * runs it as a pop-up over the scenes. The director's overlay node doubles as the busy mark: while
 * it is set, show() queues the request; otherwise create() leads through init(), which fills the
 * content, lays out the labels, adds the icon, sets the positions and attaches, in that order.
 * From then on update() drives the slide by elapsed time until finish() frees the overlay and
 * onExit() starts the oldest queued request.
 */
#include "save/banners/NotificationLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/Color4B.h"
#include "engine/scene/textures/TextureCache.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/GameFiles.h"

#include <algorithm>

// What one banner shows; built while the layer initialises.
struct NotificationContent {
    // These texts stay when the kind is unknown or no definition has the achievement's id.
    std::string title = "CONGRATULATIONS!";
    std::string subtitle = "ACHIEVEMENT UNLOCKED";
    engine::Sprite* icon = nullptr; // autoreleased, not yet added
    engine::Color3B colour{255, 255, 255};
};

std::string lastNotificationSheet;

std::deque<NotificationRequest>& notificationQueue() {
    // Built on the first call, so the queue does not depend on the order in which globals are
    // initialised.
    static std::deque<NotificationRequest> queue;
    return queue;
}

namespace {

constexpr int32_t kAppearSound = 132;
// Counted from the start of the slide down, which takes 0.5 s of it, so the banner rests for about
// 5.5 s.
constexpr float kHoldSeconds = 6.0f;
// A frame longer than this counts as this much, so a stall cannot skip the slide.
constexpr float kLongestStep = 0.1f;

constexpr const char* kAchievementSheets[] = {
    "achievements/clones_killed.plist",
    "achievements/clones_saved.plist",
    "achievements/day_1_cleared.plist",
    "achievements/day_1_dawn_cleared.plist",
    "achievements/day_1_dusk_cleared.plist",
    "achievements/day_1_noon_cleared.plist",
    "achievements/eggs.plist",
    "achievements/mp_played.plist",
    "achievements/special.plist",
    "achievements/secret.plist",
};

// The first achievement definition of the id, or null.
const XmlNode* findAchievementDefinition(const std::string& id) {
    const XmlNode* root = achievementDefinitionsDocument.first_node();
    // Declarations or comments can stand before the root element, so the first real element is
    // taken.
    while (root && root->type() != rapidxml::node_element)
        root = root->next_sibling();
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && id == xmlTextAttributeOr(node, "id", ""))
            return node;
    }
    return nullptr;
}

// Puts a sheet's frames into the frame cache, then loads the texture the sheet names; a sheet that
// names none adds only its frames.
void loadSheet(const std::string& plist) {
    engine::SpriteFrameCache::instance()->addFramesFromFile(plist);
    const std::string texture = plistTextureFileName(plist);
    if (!texture.empty())
        engine::TextureCache::instance()->loadTexture(texture);
}

// The frame under the key, loading the sheet first when the cache lacks it.
engine::SpriteFrame* frameFromSheet(const std::string& frame, const std::string& plist) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
    if (engine::SpriteFrame* found = frames->findFrame(frame))
        return found;
    loadSheet(plist);
    // Still null when the sheet does not hold the frame, so callers have to check.
    return frames->findFrame(frame);
}

// The icon of an achievement: the secret one for every hidden achievement, otherwise its own frame.
engine::Sprite* achievementIcon(const XmlNode* definition) {
    engine::SpriteFrame* frame = nullptr;
    if (xmlIntAttribute(definition, "hidden", 0) != 0)
        frame = frameFromSheet("achievements/secret_achievement.png", "achievements/secret.plist");
    else
        frame =
            frameFromSheet(std::string("achievements/") + xmlTextAttributeOr(definition, "gfx", ""),
                           std::string("achievements/") + xmlTextAttributeOr(definition, "spritesheet", ""));
    // Null without a frame; init() then shows the banner with its texts only.
    return frame ? engine::Sprite::createWithFrame(frame) : nullptr;
}

float windowWidth() {
    return engine::Director::instance()->getWindowSize().width;
}

} // namespace

// The width is not kept with a queued request: onExit() shows it later at the window's width.
NotificationLayer* NotificationLayer::show(int32_t kind, const std::string& text, float width) {
    if (engine::Director::instance()->getOverlayNode()) {
        notificationQueue().push_back({kind, text});
        return nullptr;
    }
    // Attached, unlocked and without a "new" badge: a pop-up tells of something just gained.
    return create(kind, text, true, true, false, width);
}

NotificationLayer* NotificationLayer::create(int32_t kind, const std::string& text, bool attached,
                                             bool unlocked, bool newBadge, float width) {
    return engine::initAndAutorelease(new NotificationLayer(), [&](NotificationLayer* layer) {
        return layer->init(kind, text, attached, unlocked, newBadge, width);
    });
}

void NotificationLayer::showUnlockedAchievement(const std::string& id) {
    // An unlock reported earlier is dropped here, not queued for later.
    if (launchFinished)
        show(kAchievement, id, windowWidth());
}

void NotificationLayer::showCloudSynced() {
    show(kSynchronised, localizedText("ICLOUD_SYNCED"), windowWidth());
}

void NotificationLayer::preloadAchievementSheets() {
    for (const char* sheet : kAchievementSheets)
        loadSheet(sheet);
}

void NotificationLayer::unloadAchievementSheets() {
    for (const char* sheet : kAchievementSheets) {
        engine::SpriteFrameCache::instance()->removeFramesFromFile(sheet);
        // The texture's key is derived as in loadSheet(), so the same texture that was loaded is
        // released.
        const std::string texture = plistTextureFileName(sheet);
        if (!texture.empty())
            engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
    }
}

NotificationLayer::~NotificationLayer() {
    // A banner dropped with the director never went through its end: it leaves no update behind.
    unscheduleUpdate();
}

// Later steps depend on earlier ones: fillContent() may lower the height scale that every measure
// after it uses, and layoutTexts() sets the block width that addIcon() reads.
bool NotificationLayer::init(int32_t kind, const std::string& text, bool attached, bool unlocked,
                             bool newBadge, float width) {
    if (!engine::Layer::init())
        return false;
    m_width = width;
    m_attached = attached;
    m_text = text;
    m_newBadge = newBadge;
    m_heightScale = 1.0f;
    m_sound = true;
    // A pop-up is positioned by its lower edge, which placeAtStart() counts on when it subtracts
    // the strip's height from the window's.
    setIgnoreAnchorForPosition(attached);

    NotificationContent content;
    fillContent(kind, unlocked, content);
    layoutTexts(content);
    if (content.icon)
        addIcon(content, unlocked);
    // The positions must be set before attaching, because entering schedules the updates that read
    // them.
    placeAtStart();
    if (attached)
        attachAsOverlay();
    return true;
}

// Turns the kind into texts, icon, height and sound. An unknown kind changes nothing, so the
// default texts show without an icon.
void NotificationLayer::fillContent(int32_t kind, bool unlocked, NotificationContent& content) {
    switch (kind) {
    case kAchievement:
        fillAchievementContent(unlocked, content);
        break;
    case kNewMultiplayer:
    case kNewPack: {
        // The two kinds differ only in this name, which gives both the sheet and the frame inside
        // it.
        const std::string name = kind == kNewMultiplayer ? "notify_mplevel" : "notify_pack-dayii";
        const std::string sheet = "notify/" + name + ".plist";
        content.title = localizedText("CONGRATULATIONS");
        content.subtitle = localizedText(m_text);
        // The frame can only be found once its sheet is in the cache, so the loading comes first.
        loadSheet(sheet);
        if (engine::SpriteFrame* frame =
                engine::SpriteFrameCache::instance()->findFrame("notify/" + name + ".png"))
            content.icon = engine::Sprite::createWithFrame(frame);
        lastNotificationSheet = sheet;
        break;
    }
    case kSynchronised:
        content.title = localizedText("PROGRESS_SYNCHRONIZED");
        content.subtitle = localizedText(m_text);
        lastNotificationSheet.clear();
        // The strip becomes 0.65 * 96 = 62.4 points high, and the labels, gap and offsets that use
        // the scale shrink with it.
        m_heightScale = 0.65f;
        m_sound = false;
        break;
    default:
        break;
    }
}

void NotificationLayer::fillAchievementContent(bool unlocked, NotificationContent& content) {
    const XmlNode* definition = findAchievementDefinition(m_text);
    if (!definition)
        return;
    // The hint stands in for the name only while the achievement is locked. Once unlocked, the
    // real texts show, although achievementIcon() still picks the secret icon.
    const bool hidden = xmlIntAttribute(definition, "hidden", 0) != 0 && !unlocked;
    if (hidden) {
        content.title = localizedText("HIDDEN_ACHIEVEMENT");
        content.subtitle = localizedText(xmlTextAttributeOr(definition, "hint", ""));
    } else {
        content.title = localizedText(xmlTextAttributeOr(definition, "name", ""));
        content.subtitle = localizedText(xmlTextAttributeOr(definition, "desc", ""));
    }
    content.icon = achievementIcon(definition);
    // This half grey tints the icon and both texts of a locked achievement.
    if (!unlocked)
        content.colour = engine::Color3B{128, 128, 128};
}

// Measures both labels first, then centres the block in the strip. With h = 1 and scaled heights
// of 30 for the title and 20 for the subtitle, the block is 4 + 30 + 20 = 54 high, base is (96 -
// 54) / 2 = 21 and the subtitle's y is 10 + 21 - 2 = 29.
void NotificationLayer::layoutTexts(const NotificationContent& content) {
    const float h = m_heightScale;
    const char* font = localizedFontFile();
    engine::LabelBMFont* title = engine::LabelBMFont::create(content.title, font);
    engine::LabelBMFont* subtitle = engine::LabelBMFont::create(content.subtitle, font);
    // The text block: as wide as the wider label, both labels high with a gap between them.
    float blockWidth = 0.0f;
    // Starts with the gap between the labels, so the loop only has to add their heights.
    float blockHeight = h * 4.0f;
    float subtitleHeight = 0.0f;
    for (auto [label, scale] : {std::pair{title, h * 0.65f}, std::pair{subtitle, h * 0.38f}}) {
        if (!label)
            continue;
        label->setColor(engine::Color3B{255, 255, 255});
        label->setScale(scale);
        addChild(label);
        // Taken after the scale is set, so this is the size as drawn and not the font's own.
        const engine::Size size = label->getBoundingBox().size;
        blockWidth = std::max(blockWidth, size.width);
        blockHeight += size.height;
        if (label == subtitle)
            subtitleHeight = size.height;
    }
    m_blockWidth = blockWidth;
    const float strip = h * kStripHeight;
    // The texts sit right of the middle, away from the icon on their left: 560 / 2 + 32 = 312 for
    // a row 560 wide at scale 1.
    const float x = m_width * 0.5f + h * 32.0f;
    const float base = (strip - blockHeight) * 0.5f;
    if (subtitle) {
        subtitle->setPosition(engine::Point(x, subtitleHeight * 0.5f + base - 2.0f));
        subtitle->setColor(content.colour);
        const float wide = subtitle->getBoundingBox().size.width;
        // A subtitle that is too wide shrinks evenly: 600 points at scale 0.38 becomes 0.38 * 450
        // / 600 = 0.285, which is 450 points wide.
        if (wide > kMaxSubtitleWidth)
            subtitle->setScale(subtitle->getScale() * kMaxSubtitleWidth / wide);
    }
    if (title) {
        title->setPosition(engine::Point(x, subtitleHeight + h * 4.0f + subtitleHeight * 0.5f + base + 2.0f));
        title->setColor(content.colour);
    }
}

// Needs a non-null icon and the block width from layoutTexts(). The badge and the grey program are
// optional and are left out when their frame or program is not found.
void NotificationLayer::addIcon(const NotificationContent& content, bool unlocked) {
    engine::Sprite* icon = content.icon;
    const engine::Size size = icon->getContentSize();
    const float strip = m_heightScale * kStripHeight;
    // In a pop-up the icon follows the left edge of the centred text width: for a width of 1000, a
    // block of 300 and an icon of 80, x is 500 - (150 + 60) + 52.8 = 342.8. In a row it keeps to
    // the left edge, at 52.8.
    const float x = m_attached
                        ? m_width * 0.5f - (m_blockWidth * 0.5f + size.width * 0.75f) + size.width * 0.66f
                        : size.width * 0.66f;
    // The icon's height cancels out, which leaves half the strip's height: 48 at scale 1.
    const float y = (strip - size.height) * 0.5f + size.height * 0.5f;
    icon->setPosition(engine::Point(x, y));
    icon->setColor(content.colour);
    if (m_newBadge) {
        if (engine::SpriteFrame* frame =
                engine::SpriteFrameCache::instance()->findFrame("UI Assets/new.png")) {
            engine::Sprite* badge = engine::Sprite::createWithFrame(frame);
            // Anchored by its top right corner, the badge hangs from the icon's top right corner,
            // half a point outside it, at any badge size.
            badge->setAnchorPoint(engine::Point(1.0f, 1.0f));
            badge->setScale(0.4f);
            badge->setPosition(engine::Point(x + size.width * 0.5f + 0.5f, y + size.height * 0.5f + 0.5f));
            addChildWithZ(badge, 2);
        }
    }
    if (!unlocked) {
        if (engine::GLProgram* grey = engine::ShaderCache::instance()->findProgram("ShaderDeath")) {
            icon->setShaderProgram(grey);
            // Kept only when the icon really uses the program; draw() takes null to mean that
            // there is nothing to set.
            m_greyProgram = grey;
        }
    }
    addChild(icon);
}

void NotificationLayer::placeAtStart() {
    // Both in the window's points: the view's frame is in pixels, which differ from points whenever
    // the design size is not the frame's.
    const float windowHeight = engine::Director::instance()->getWindowSize().height;
    // In a window 640 points high, a full strip travels from y = 640, just above the top edge,
    // down to 544.
    m_targetPosition = engine::Point(0.0f, windowHeight - m_heightScale * kStripHeight);
    m_startPosition = engine::Point(0.0f, windowHeight);
    m_elapsed = 0.0f;
    setPosition(m_startPosition);
}

void NotificationLayer::attachAsOverlay() {
    engine::Director* director = engine::Director::instance();
    // The strip spans the window whatever the banner's own width, at 102 / 255 = 40% opacity, and
    // its z of -1 puts it behind the labels and icon.
    engine::LayerColor* strip = engine::LayerColor::createWithSize(
        engine::Color4B{0, 0, 0, 102}, director->getWindowSize().width, m_heightScale * kStripHeight);
    if (strip) {
        strip->setPosition(engine::Point(0.0f, 0.0f));
        addChildWithZ(strip, -1);
    }
    if (m_sound)
        playSoundEvent(kAppearSound);
    // From here on show() queues further requests. The layer's onEnter() is called by hand, as
    // onExit() is in finish(), and it starts the updates.
    director->setOverlayNode(this);
    onEnter();
}

void NotificationLayer::draw() {
    // The grey icon's program is shared with the world's death effect, which sets its own values:
    // ours go in before every drawing of the icon.
    if (m_greyProgram) {
        // Uniform values go to the program in use, so it has to be made current first.
        m_greyProgram->use();
        m_greyProgram->setUniformFloat(m_greyProgram->getUniformLocation("u_interpolation"), 1.0f);
        // The usual luma weights of red, green and blue, which add up to 1.
        m_greyProgram->setUniformVec4(m_greyProgram->getUniformLocation("u_colorMult"), 0.299f, 0.587f,
                                      0.114f, 1.0f);
    }
    engine::Layer::draw();
}

// Eases with the fourth power of a progress from 0 to 1, slow at first and fast near the end: at
// 0.25 s progress is 0.5 and the strip has moved 0.0625 of its way. After the hold the same curve
// runs backwards.
void NotificationLayer::update(float dt) {
    if (!m_attached)
        return;
    dt = std::min(dt, kLongestStep);
    // The time before this step is used, so the first update draws the banner at its start
    // position.
    const float t = m_elapsed;
    float progress = 2.0f * t;
    if (t > kHoldSeconds) {
        // Falls from 1 at 6 s to 0.5 at 6.25 s. There only 0.5^4 = 0.0625 of the strip, 6 of 96
        // points, is still in view, so the banner ends without going down to 0.
        progress = (kHoldSeconds - t) * 2.0f + 1.0f;
        if (progress < 0.5f) {
            finish();
            return;
        }
    }
    // Without this cap the progress would keep growing through the hold and carry the strip far
    // past its target.
    progress = std::min(progress, 1.0f);
    const float p4 = progress * progress * progress * progress;
    setPosition(engine::Point(0.0f, m_startPosition.y + p4 * (m_targetPosition.y - m_startPosition.y)));
    m_elapsed += dt;
}

void NotificationLayer::finish() {
    // The overlay's reference may be the last one: the layer stays alive until the frame ends. The
    // overlay is free before the exit, so the next queued banner can take it.
    retain();
    autorelease();
    engine::Director::instance()->setOverlayNode(nullptr);
    unscheduleUpdate();
    onExit();
}

void NotificationLayer::onEnter() {
    engine::Layer::onEnter();
    // Rows are never scheduled, since they do not move.
    if (m_attached)
        scheduleUpdate();
}

void NotificationLayer::onExit() {
    engine::Layer::onExit();
    // A row leaving with its screen must not take a request from the queue.
    if (!m_attached || notificationQueue().empty())
        return;
    // A copy, because pop_front() destroys the element.
    const NotificationRequest next = notificationQueue().front();
    notificationQueue().pop_front();
    // One request per exit: the others wait until this new banner leaves in turn.
    create(next.kind, next.text, true, true, false, windowWidth());
}
