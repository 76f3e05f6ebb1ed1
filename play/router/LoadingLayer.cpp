/*
 * Builds and runs the waiting screen of a scene change. Initialisation sets up input and the clock
 * first; with content it then adds the spinner, the labels and one tip, drawn from the tip list
 * with the current time as seed. The clock adds up in update, and the loading scene compares it
 * with m_minDisplayTime: a positive minimum holds the screen, zero or less holds nothing. Input
 * handlers lower that minimum, and the back keys also ask the parent scene to give up its
 * download.
 */
#include "play/router/LoadingLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "play/router/LoadingScene.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"
#include "services/util/TextFormat.h"
#include "ui/screens/BusySpinner.h"

#include <cmath>
#include <string>

namespace {

constexpr float kMinimumShown = 2.5f;
constexpr float kTipTop = 220.0f;
constexpr float kPictureHeight = 100.0f;

// The attribute as an integer, or none.
bool intAttribute(const XmlNode* node, const char* name, int32_t& value) {
    // An absent attribute leaves value as it was and returns false, so a filter that looks for 0
    // does not catch a tip without the attribute.
    if (!xmlTextAttribute(node, name)) {
        return false;
    }
    value = xmlIntAttribute(node, name, 0);
    return true;
}

engine::LabelBMFont* label(const std::string& text, float scale, const engine::Color3B& colour) {
    engine::LabelBMFont* made = engine::LabelBMFont::create(text, localizedFontFile());
    // A label that cannot be made comes back as null, and the caller then leaves it out of the
    // layer.
    if (made) {
        made->setScale(scale);
        made->setColor(colour);
    }
    return made;
}

} // namespace

LoadingLayer* LoadingLayer::create(bool content, bool downloading, World* world, SceneKind targetKind) {
    return engine::initAndAutorelease(new LoadingLayer, [&](LoadingLayer* layer) {
        return layer->initWithContent(content, downloading, world, targetKind);
    });
}

LoadingLayer::~LoadingLayer() {
    // Balances the retain in initWithContent, which keeps the pointer usable for update and
    // getOpacity whatever happens to the child list.
    if (m_shredder) {
        m_shredder->release();
    }
}

bool LoadingLayer::initWithContent(bool content, bool downloading, World* world, SceneKind targetKind) {
    if (!Layer::init()) {
        return false;
    }
    m_shownTime = 0.0f;
    m_minDisplayTime = 0.0f;
    m_shredder = nullptr;
    // One touch at a time, before every other handler, and swallowed.
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    // The time shown counts with or without content: the loading scene waits on it.
    scheduleUpdate();
    if (!content) {
        return true;
    }
    const engine::Size size = engine::Director::instance()->getWindowSize();
    const float w = size.width;
    const float h = size.height;
    if (engine::Sprite* shredder = engine::ui::BusySpinner::createShredder()) {
        shredder->setPosition(engine::Point(w / 2.0f, h / 2.0f + 100.0f));
        addChildWithZAndTag(shredder, 0, TagShredder);
        shredder->retain();
        m_shredder = shredder;
    }
    if (engine::LabelBMFont* caption = label(localizedText(downloading ? "DOWNLOADING" : "LOADING"), 0.4f,
                                             engine::Color3B{255, 255, 255})) {
        caption->setPosition(engine::Point(w / 2.0f, h / 2.0f));
        addChildWithZAndTag(caption, 0, TagCaption);
    }
    if (engine::LabelBMFont* title =
            label(localizedText("SURVIVING_TIP"), 0.33f, engine::Color3B{96, 96, 96})) {
        title->setPosition(engine::Point(w / 2.0f, 240.0f));
        addChildWithZAndTag(title, 0, TagTitle);
    }
    const LevelInfo* info = world ? world->levelInfo() : nullptr;
    // Converting a double too large for uint32_t is undefined, so the clock is wrapped before the
    // cast: 4294967300 becomes 5.
    const double now = std::fmod(engine::getMilliseconds(), 4294967295.0);
    addTip(chooseTip(tipList(targetKind, info), info, static_cast<uint32_t>(now)));
    // The wait applies even when the spinner, a label or the tip could not be made.
    m_minDisplayTime = kMinimumShown;
    return true;
}

const XmlNode* LoadingLayer::tipList(SceneKind targetKind, const LevelInfo* info) {
    const XmlNode* root = rootElement(&tipsDocument);
    if (!root) {
        return nullptr;
    }
    if (targetKind == SceneKind::Editor) {
        return firstChildElement(root, "editor_hints");
    }
    // A null info counts as a first play and takes the "flow" list.
    const bool rerun = info && info->rerun();
    return firstChildElement(firstChildElement(root, "hints"), rerun ? "rerun" : "flow");
}

bool LoadingLayer::isFilteredOut(const XmlNode* tip, const LevelInfo* info) {
    // The attributes work in two ways: everyplay, headphones, editor and atv drop a tip when they
    // are set, levelpack and coop when they are written as 0. A tip with levelpack="1" passes, and
    // so does one without any of them.
    int32_t value = 0;
    if (intAttribute(tip, "everyplay", value) && value != 0) {
        return true;
    }
    if (intAttribute(tip, "levelpack", value) && value == 0) {
        return true;
    }
    if (intAttribute(tip, "headphones", value) && value == 1) {
        return true;
    }
    // This rule and the coop rule need the level: with a null info neither is tried and the tip
    // stays in.
    if (info && info->packId() == 2 && intAttribute(tip, "levelpackNot", value) && value == 2) {
        return true;
    }
    if (info && info->mode() == GameMode::Coop && intAttribute(tip, "coop", value) && value == 0) {
        return true;
    }
    if (intAttribute(tip, "editor", value) && value == 1) {
        return true;
    }
    return intAttribute(tip, "atv", value) && value == 1;
}

const XmlNode* LoadingLayer::chooseTip(const XmlNode* list, const LevelInfo* info, uint32_t seed) {
    uint32_t count = 0;
    for (const XmlNode* tip = firstChildElement(list); tip; tip = nextSiblingElement(tip)) {
        ++count;
    }
    // An empty list ends here, before a draw from a range of 0 and before start is followed.
    if (count == 0) {
        return nullptr;
    }
    RandomGenerator random;
    random.seed(seed);
    const XmlNode* start = firstChildElement(list);
    // The draw is used as an index from 0: a draw of 2 steps twice and starts at the third tip.
    for (uint32_t i = random.nextInt(count); i > 0; --i) {
        start = nextSiblingElement(start);
    }
    // One round of the list at most: a list whose tips are all filtered out shows none.
    const XmlNode* tip = start;
    // With five tips and a start at the fourth, the order tried is 4, 5, 1, 2, 3. A tip that
    // follows filtered ones is therefore shown more often than the others.
    for (uint32_t walked = 0; walked < count; ++walked) {
        if (!isFilteredOut(tip, info)) {
            return tip;
        }
        tip = nextSiblingElement(tip);
        if (!tip) {
            tip = firstChildElement(list);
        }
    }
    return nullptr;
}

void LoadingLayer::addTip(const XmlNode* tip) {
    if (!tip) {
        return;
    }
    engine::Director* director = engine::Director::instance();
    const float w = director->getWindowSize().width;
    float textTop = kTipTop;
    if (const char* gfx = xmlTextAttribute(tip, "gfx")) {
        if (engine::Sprite* picture = engine::Sprite::createWithFrameName(gfx)) {
            // Anchored at its top centre, the picture keeps its upper edge at kTipTop whatever its
            // scale, and the text can be placed from its height.
            picture->setAnchorPoint(engine::Point(0.5f, 1.0f));
            picture->setPosition(engine::Point(w / 2.0f, kTipTop));
            const float height = picture->getContentSize().height;
            float scale = 1.0f;
            // A picture 200 high is scaled by 0.5, which puts the text at 220 - 100 - 10 = 110;
            // one 60 high keeps its size and puts it at 150.
            if (height > kPictureHeight) {
                scale = kPictureHeight / height;
                picture->setScale(scale);
            }
            addChildWithZAndTag(picture, 0, TagTipPicture);
            textTop = kTipTop - height * scale - 10.0f;
        }
    }
    const char* name = xmlTextAttribute(tip, "name");
    // A tip without a name is found by its number: id 7 gives EDITOR_HINT_7, and a missing id
    // gives EDITOR_HINT_0.
    const std::string key =
        name ? std::string(name) : formatString("EDITOR_HINT_%d", xmlIntAttribute(tip, "id", 0));
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    director->getFrameSize(frameWidth, frameHeight);
    engine::LabelBMFont* text = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
    if (!text) {
        return;
    }
    text->setColor(engine::Color3B{255, 255, 255});
    text->setAnchorPoint(engine::Point(0.5f, 1.0f));
    text->setAlignment(1);
    // Chinese, Japanese and Korean text breaks between any two characters.
    text->setLineBreakWithoutSpace(currentLanguage >= 6 && currentLanguage <= 8);
    text->setWidth(static_cast<float>(frameWidth) / 2.0f);
    text->setScale(0.48f);
    text->setPosition(engine::Point(w / 2.0f, textTop));
    addChildWithZAndTag(text, 0, TagTipText);
}

void LoadingLayer::update(float dt) {
    if (m_shredder) {
        // A fixed step for each call, not scaled by dt: 60 updates a second add 100 to the
        // rotation, and a slower frame rate turns it more slowly.
        m_shredder->setRotation(m_shredder->getRotation() + 1.6666667f);
    }
    m_shownTime += dt;
}

bool LoadingLayer::onTouchBegan(engine::Touch*, void*) {
    // The scene waits only for a positive minimum, so a negative one lets the target through as
    // soon as it is built.
    m_minDisplayTime = -1.0f;
    return true;
}

void LoadingLayer::onButtonDown(int, engine::PadButton button) {
    m_minDisplayTime = -1.0f;
    if (button == kBackButton) {
        back();
    }
}

void LoadingLayer::onSystemKey(int code) {
    if (code == engine::InputEvent::kBack) {
        m_minDisplayTime = -1.0f;
        back();
    }
}

void LoadingLayer::back() {
    // The parent is checked by its type: under any other parent, Back does no more than end the
    // wait.
    if (auto* scene = dynamic_cast<LoadingScene*>(getParent())) {
        scene->giveUpDownload();
    }
}

void LoadingLayer::setOpacity(uint8_t opacity) {
    engine::Array* children = getChildren();
    if (!children) {
        return;
    }
    for (uint32_t i = 0; i < children->count(); ++i) {
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(children->objectAtIndex(i))) {
            rgba->setOpacity(opacity);
        }
    }
}

uint8_t LoadingLayer::getOpacity() const {
    return m_shredder ? m_shredder->getOpacity() : 0;
}
