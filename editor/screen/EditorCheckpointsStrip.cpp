/*
 * Shows a bar with the level's checkpoints and the current view on it, between a back and a
 * forward button. Each update reads the world and the camera, places the markers through a scale
 * built from the level's two borders, and slides the strip aside when a panel covers its place.
 * Touches on the bar go the other way, from a fraction of the bar to a camera target. The buttons
 * move the view while editing, but restart the world at a neighbouring checkpoint during a test
 * play. The free functions hold the arithmetic and touch no nodes.
 */
#include "editor/screen/EditorCheckpointsStrip.h"

#include "editor/model/EditorController.h"
#include "editor/popups/EditorSettings.h"
#include "editor/tools/EditorButtonImage.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderState.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// World positions are in metres and the camera's in points; every conversion between them here
// goes through this factor.
constexpr float kPointsPerMetre = 64.0f;
constexpr float kStripY = 10.0f;
// Serves as the gap between a button and the bar, as the background's extra width, and as the gap
// kept beside an open panel.
constexpr float kBarInset = 12.0f;
constexpr int32_t kMarkerSpriteTag = 100;
// A restart of a test play at the next or the previous checkpoint: a new attempt made as the test
// play's start makes it, which keeps the checkpoint the reset chose (a plain new attempt would go
// back to the first one).
constexpr uint32_t kRestartForward = EditorController::kResetTestPlay | ResetSkipCheckpoint;
constexpr uint32_t kRestartBack = EditorController::kResetTestPlay | ResetPreviousCheckpoint;

} // namespace

// The bar takes a third of the window unless panels and buttons leave less. With a window of 1000,
// scale 1 and panels of 100, the limits are 330 and 620, so the bar is 330, the strip 420 wide and
// homeX 290, which centres it at 500. With a window of 400 the limits are 132 and 20, and the bar
// gets 20.
CheckpointStripGeometry CheckpointStripGeometry::make(float windowWidth, float controlScale,
                                                      float panelWidth) {
    CheckpointStripGeometry g;
    g.buttonSize = 33.0f * controlScale;
    // A window too narrow for the panels and buttons leaves no bar rather than one of negative width.
    g.barWidth = std::max(
        std::min(windowWidth * 0.33f, windowWidth - 2.0f * panelWidth - 4.0f * g.buttonSize - 48.0f), 0.0f);
    g.width = g.barWidth + 2.0f * kBarInset + 2.0f * g.buttonSize;
    g.height = g.buttonSize;
    g.homeX = windowWidth / 2.0f - (g.barWidth / 2.0f + kBarInset + g.buttonSize);
    return g;
}

// The scale is laid out for the view's left edge, so both borders are shifted left by half a view
// and the length stays the distance between them. With a window of 1280 points half a view is 10
// m; borders at 0 and 110 give start -10 and length 110.
CheckpointStripScale CheckpointStripScale::make(float firstBorderX, float secondBorderX, float windowWidth) {
    CheckpointStripScale s;
    s.halfView = windowWidth / (2.0f * kPointsPerMetre);
    s.start = firstBorderX - s.halfView;
    s.length = (secondBorderX - s.halfView) - s.start;
    return s;
}

// Adding half a view back makes this the distance from the first border: with borders at 0 and
// 110, a checkpoint at 55 gives 0.5. Only the lower end is limited, so a checkpoint beyond the
// second border gives more than 1.
float CheckpointStripScale::checkpointFraction(float x) const {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    return std::max(x - start - halfView, 0.0f) / length;
}

float CheckpointStripScale::viewDistance(float viewLeftPoints) const {
    return std::max(viewLeftPoints / kPointsPerMetre - start, 0.0f);
}

// Agrees with checkpointFraction when the checkpoint is in the middle of the view: with start -10
// and length 110, a left edge at 2880 points is 45 m, 55 m from the start, and gives 0.5.
float CheckpointStripScale::viewFraction(float viewLeftPoints) const {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    return std::clamp(viewDistance(viewLeftPoints) / length, 0.0f, 1.0f);
}

// The inverse of viewFraction within the level: 0.5 with start -10 and length 110 gives 45 m, or
// 2880 points. A change to one must be made to the other, or the pointer will settle away from the
// finger.
float CheckpointStripScale::cameraTargetX(float fraction) const {
    return (length * fraction + start) * kPointsPerMetre;
}

// The number shown is the distance in metres divided by 12, so 55 reads "4.6 M". snprintf keeps
// the text within the buffer.
std::string checkpointStripDistanceText(float distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f M", static_cast<double>(distance / 12.0f));
    return text;
}

// Keeps the label on the inner side of the pointer near the bar's ends. Between 0.4 and 0.6 the
// present side is kept, so small movements around the middle do not make it jump back and forth.
float checkpointStripLabelAnchorX(float fraction, float anchorX) {
    if (fraction > 0.6f && anchorX < 0.5f) {
        return 1.0f;
    }
    if (fraction < 0.4f && anchorX > 0.5f) {
        return 0.0f;
    }
    return anchorX;
}

// Positions outside the bar give its nearer end, and a bar without width gives 0 instead of a
// division by zero. With left 100 and width 200, x 150 gives 0.25.
float checkpointStripBarFraction(float x, float left, float width) {
    if (!(width > 0.0f) || x < left) {
        return 0.0f;
    }
    if (x > left + width) {
        return 1.0f;
    }
    return (x - left) / width;
}

// The strip moves only for a panel reaching more than 2 points past its home: with home 290, a
// panel edge at 291 leaves it there and one at 300 sends it to 312.
float checkpointStripTargetX(float homeX, float leftPanelRight) {
    return leftPanelRight > homeX + 2.0f ? leftPanelRight + kBarInset : homeX;
}

float checkpointStripStepX(float x, float target) {
    if (x == target) {
        return x;
    }
    // Each call covers a quarter of what is left, so 0 towards 100 goes to 25, then 43.75. The
    // approach alone would never quite arrive, hence the jump to the target once less than a point
    // remains.
    const float next = x + (target - x) * 0.25f;
    return std::fabs(target - next) < 1.0f ? target : next;
}

EditorCheckpointsStrip* EditorCheckpointsStrip::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorCheckpointsStrip, [&](EditorCheckpointsStrip* strip) {
        strip->m_controller = controller;
        return strip->init();
    });
}

// Gives back the references init took. Entries can be null when init stopped early.
EditorCheckpointsStrip::~EditorCheckpointsStrip() {
    for (engine::Node* marker : m_markers) {
        if (marker) {
            marker->release();
        }
    }
    if (m_viewMarker) {
        m_viewMarker->release();
    }
}

// Builds a menu with one item whose selector is called on this strip. The anchor says which edge
// of the item sits at the menu's position: 1 for the forward button at the strip's right end, 0
// for the back button at its left end. Returns null if an image or the item cannot be made.
engine::Menu* EditorCheckpointsStrip::makeButton(const char* icon, engine::MenuSelector selector,
                                                 float anchorX) {
    engine::Sprite* normal = editorButtonImage(icon);
    engine::Sprite* pressed = editorButtonImage(icon);
    if (!normal || !pressed) {
        return nullptr;
    }
    const engine::Size& size = normal->getContentSize();
    pressed->setScale(0.9f);
    // Half of the tenth lost to the scaling, on each axis, keeps the pressed image centred on the
    // normal one.
    pressed->setPosition(engine::Point(size.width * 0.05f, size.height * 0.05f));
    engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, pressed, this, selector);
    if (!item) {
        return nullptr;
    }
    item->setAnchorPoint(engine::Point(anchorX, 0.0f));
    // The button fills its place at the bar's end, B points wide, whatever the size of its art.
    item->setScale(size.width > 0.0f ? m_geometry.buttonSize / size.width : sEditorControlScale);
    engine::Menu* menu = engine::Menu::createWithItem(item);
    if (menu) {
        item->setPosition(engine::Point(0.0f, 0.0f));
    }
    return menu;
}

bool EditorCheckpointsStrip::init() {
    if (!Layer::init()) {
        return false;
    }
    const float window = engine::engineWindowSize().width;
    // Must come before makeButton, which sizes the items from m_geometry.
    m_geometry = CheckpointStripGeometry::make(window, sEditorControlScale, sEditorPanelWidth);
    const CheckpointStripGeometry& g = m_geometry;
    // Starting at the target keeps the strip still until a panel opens.
    m_targetX = g.homeX;
    setContentSize(engine::Size(g.width, g.height));
    setPosition(engine::Point(g.homeX, kStripY));
    setTouchMode(kTouchOneByOne);
    setTouchEnabled(true);

    m_forwardMenu =
        makeButton("editor/hud-forward.png",
                   static_cast<engine::MenuSelector>(&EditorCheckpointsStrip::forwardPressed), 1.0f);
    m_backMenu = makeButton("editor/hud-back.png",
                            static_cast<engine::MenuSelector>(&EditorCheckpointsStrip::backPressed), 0.0f);
    if (!m_forwardMenu || !m_backMenu) {
        return false;
    }
    m_forwardMenu->setPosition(engine::Point(g.width, 0.0f));
    addChildWithZ(m_forwardMenu, 1);
    m_backMenu->setPosition(engine::Point(0.0f, 0.0f));
    addChildWithZ(m_backMenu, 1);

    m_bar = engine::Layer::create();
    if (!m_bar) {
        return false;
    }
    m_bar->setContentSize(engine::Size(g.barWidth, g.height));
    m_bar->setPosition(engine::Point(g.buttonSize + kBarInset, 0.0f));
    addChildWithZ(m_bar, 3);
    engine::ui::Scale9Sprite* background = engine::ui::Scale9Sprite::create("editor/distance-bg.png");
    if (!background) {
        return false;
    }
    background->setContentSize(engine::Size(g.barWidth + kBarInset, g.height / 2.0f));
    background->setAnchorPoint(engine::Point(0.0f, 0.0f));
    // The background is 12 points wider than the bar and starts 6 to its left, so it sticks out 6
    // on both sides and a marker at either end still lies on it.
    background->setPosition(engine::Point(-kBarInset / 2.0f, 0.0f));
    m_bar->addChild(background);

    // The markers are only prepared here; update adds one to the bar when the level has a
    // checkpoint for it.
    for (engine::Node*& marker : m_markers) {
        marker = engine::Node::create();
        engine::Sprite* flag = engine::Sprite::createWithFrameName("editor/distance-checkpoint.png");
        if (!marker || !flag) {
            // The marker has not been retained yet, so the destructor must not find it and release
            // it.
            marker = nullptr;
            return false;
        }
        // The strip's own reference keeps the marker alive while it is off the bar, so update can
        // remove it and add it again.
        marker->retain();
        marker->setScale(sEditorControlScale);
        marker->setAnchorPoint(engine::Point(0.5f, 0.5f));
        marker->setPosition(engine::Point(0.5f, g.height / 4.0f));
        flag->setAnchorPoint(engine::Point(0.5f, 0.5f));
        flag->setPosition(engine::Point(0.0f, 0.0f));
        marker->addChildWithZAndTag(flag, 0, kMarkerSpriteTag);
    }

    m_viewMarker = engine::Node::create();
    m_label = engine::LabelBMFont::create("0.0 M", localizedFontFile());
    engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-play.png");
    if (!m_viewMarker || !m_label || !pointer) {
        // Cleared for the same reason as a marker above: it is not retained yet.
        m_viewMarker = nullptr;
        return false;
    }
    m_viewMarker->retain();
    m_viewMarker->setScale(sEditorControlScale);
    m_viewMarker->setAnchorPoint(engine::Point(0.5f, 1.0f));
    m_viewMarker->setPosition(engine::Point(0.0f, g.height));
    m_label->setScale(0.25f);
    m_label->setAnchorPoint(engine::Point(0.0f, 1.0f));
    m_label->setPosition(engine::Point(20.0f, 0.0f));
    m_viewMarker->addChild(m_label);
    pointer->setRotation(90.0f);
    pointer->setAnchorPoint(engine::Point(0.5f, 0.5f));
    pointer->setScale(0.8f);
    pointer->setPosition(engine::Point(0.0f, -0.25f * pointer->getContentSize().height));
    m_viewMarker->addChild(pointer);
    m_bar->addChild(m_viewMarker);

    scheduleUpdate();
    return true;
}

// Built anew for each use, so moving a border in the editor takes effect at once.
CheckpointStripScale EditorCheckpointsStrip::levelScale() const {
    const World* world = m_controller ? m_controller->editedWorld() : nullptr;
    const float window = engine::engineWindowSize().width;
    if (!world || !world->checkpoints().borderLeft() || !world->checkpoints().borderRight()) {
        // Without both borders the level has no length.
        return CheckpointStripScale::make(0.0f, 0.0f, window);
    }
    return CheckpointStripScale::make(world->checkpoints().borderLeft()->position().x,
                                      world->checkpoints().borderRight()->position().x, window);
}

// The editor layer is looked up among the children of the strip's parent. A panel's x position is
// taken as its right edge, and the larger of the two counts; with no layer or panel the result is
// 0, which leaves the strip at home.
float EditorCheckpointsStrip::leftPanelRight() const {
    engine::Node* scene = getParent();
    engine::Node* layer = scene ? scene->findChildByTag(kEditorLayerTag) : nullptr;
    float right = 0.0f;
    if (layer) {
        for (int32_t tag : {kCataloguePanelTag, kPropertyPanelTag}) {
            if (engine::Node* panel = layer->findChildByTag(tag)) {
                right = std::max(right, panel->getPosition().x);
            }
        }
    }
    return right;
}

void EditorCheckpointsStrip::update(float) {
    if (!isVisible() || !m_controller || !m_controller->editedWorld()) {
        return;
    }
    const World& world = *m_controller->editedWorld();
    const CheckpointStripScale scale = levelScale();
    const float barWidth = m_geometry.barWidth;
    const size_t count = world.checkpoints().list().size();
    for (size_t i = 0; i < m_markers.size(); ++i) {
        engine::Node* marker = m_markers[i];
        const bool inBar = marker->getParent() == m_bar;
        // The marker array has a fixed size: spare markers leave the bar when checkpoints are
        // deleted, and checkpoints beyond the array get none.
        if (i >= count) {
            if (inBar) {
                marker->removeFromParentWithCleanup(true);
            }
            continue;
        }
        const float fraction = scale.checkpointFraction(world.checkpoints().list()[i]->position().x);
        marker->setPosition(engine::Point(fraction * barWidth, marker->getPosition().y));
        if (!inBar) {
            m_bar->addChild(marker);
        }
    }

    const float viewLeft = m_controller->camera().current.x;
    const float fraction = scale.viewFraction(viewLeft);
    m_viewMarker->setPosition(engine::Point(fraction * barWidth, m_viewMarker->getPosition().y));
    m_label->setText(checkpointStripDistanceText(scale.viewDistance(viewLeft)));
    const float anchorX = m_label->getAnchorPoint().x;
    const float side = checkpointStripLabelAnchorX(fraction, anchorX);
    // The label is moved only when its side changes; its offset is mirrored along with its anchor
    // so that it clears the pointer on either side.
    if (side != anchorX) {
        m_label->setAnchorPoint(engine::Point(side, 1.0f));
        m_label->setPosition(engine::Point(side > 0.5f ? -20.0f : 20.0f, 0.0f));
    }

    m_targetX = checkpointStripTargetX(m_geometry.homeX, leftPanelRight());
    const engine::Point& position = getPosition();
    if (position.x != m_targetX) {
        // One step per update, so the strip glides to a new target over several frames.
        setPosition(engine::Point(checkpointStripStepX(position.x, m_targetX), position.y));
    }
}

void EditorCheckpointsStrip::forwardPressed(engine::Object* sender) {
    step(true, sender);
}

void EditorCheckpointsStrip::backPressed(engine::Object* sender) {
    step(false, sender);
}

// While editing, only the view moves. In a test play the world itself is reset to the next or
// previous checkpoint and then put into a state to play from.
void EditorCheckpointsStrip::step(bool forward, engine::Object* sender) {
    if (!m_controller) {
        return;
    }
    if (auto* node = dynamic_cast<engine::Node*>(sender)) {
        m_controller->flashFeedback(node);
    }
    if (m_controller->mode() != EditorMode::TestPlay) {
        if (forward) {
            m_controller->jumpToCheckpointRightOfView();
        } else {
            m_controller->jumpToCheckpointLeftOfView();
        }
        return;
    }
    World* world = m_controller->editedWorld();
    if (!world) {
        return;
    }
    // Read before the reset, which can change the index. Going back from the first checkpoint
    // starts with the intro; every other restart goes straight to Ready.
    const bool atFirst = world->checkpoints().index() < 1;
    world->reset(forward ? kRestartForward : kRestartBack);
    world->setState(!forward && atFirst ? PlayState::Intro : PlayState::Ready);
    // The game's shaders are rebuilt when the GL context changed under them.
    if (g_worldRenderState && g_worldRenderState->shaderGeneration != g_glContextGeneration) {
        g_worldRenderState->shaderGeneration = g_glContextGeneration;
        loadGameShaders();
    }
    world->clearFade();
}

// The bar's rectangle is taken to world coordinates, the space of the touch's location, so the
// test holds while the strip is sliding.
bool EditorCheckpointsStrip::barHit(const engine::Point& point) {
    const engine::Rect box = engine::rectApplyAffineTransform(
        engine::Rect(0.0f, 0.0f, m_bar->getContentSize().width, m_bar->getContentSize().height),
        m_bar->getNodeToWorldTransform());
    return box.containsPoint(point);
}

float EditorCheckpointsStrip::barFraction(const engine::Point& point) {
    const engine::Rect box = engine::rectApplyAffineTransform(
        engine::Rect(0.0f, 0.0f, m_bar->getContentSize().width, m_bar->getContentSize().height),
        m_bar->getNodeToWorldTransform());
    return checkpointStripBarFraction(point.x, box.origin.x, box.size.width);
}

// Sets only the camera's target. The pointer on the bar shows the camera's current position, so it
// follows as the camera moves there.
void EditorCheckpointsStrip::jumpToFraction(float fraction) {
    if (!m_controller) {
        return;
    }
    m_controller->camera().target = engine::Point(levelScale().cameraTargetX(fraction), 0.0f);
}

// A touch anywhere in the strip is claimed, but only one that begins on the bar starts a drag; in
// the gaps beside the bar it moves nothing.
bool EditorCheckpointsStrip::onTouchBegan(engine::Touch* touch, void*) {
    if (!isVisible() || !getBoundingBox().containsPoint(touch->getLocation())) {
        return false;
    }
    if (barHit(touch->getLocation())) {
        jumpToFraction(barFraction(touch->getLocation()));
        m_dragging = true;
    }
    return true;
}

void EditorCheckpointsStrip::onTouchMoved(engine::Touch* touch, void*) {
    if (m_dragging) {
        // The finger may leave the bar during a drag: only x counts, and past either end the
        // fraction stays at 0 or 1.
        jumpToFraction(barFraction(touch->getLocation()));
    }
}

void EditorCheckpointsStrip::onTouchEnded(engine::Touch*, void*) {
    m_dragging = false;
}

// A cancelled touch must end the drag too, or the next touch beginning off the bar would move the
// camera.
void EditorCheckpointsStrip::onTouchCancelled(engine::Touch*, void*) {
    m_dragging = false;
}

void installCheckpointsStrip() {
    EditorCheckpointsLayer::factory = []() -> EditorCheckpointsLayer* {
        // The controller is read when the factory is called, not when it is installed, so
        // installing may come before the controller exists.
        return EditorCheckpointsStrip::create(EditorController::instance);
    };
}
