/*
 * Opens stored levels in the editor and runs the screen around the editor's level list. Levels
 * reach the editor through handOverToEditor, either as checked bytes or, for a player's slot, as a
 * record without bytes. The layer holds the list as a child, and its per-frame update steps the
 * menu animation. Leaving takes two stages: backPressed chooses the destination and starts the out
 * animation, and onMenuAnimationFinished then changes the page or menu. The parent's type decides
 * the route in both stages.
 */
#include "community/hub/CommunityEditorLoadLayer.h"

#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/menus/EditorMenuLayer.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "menus/community/CommunityPageHost.h"
#include "online/content/OnlineContent.h"
#include "play/screens/OnlineLevelFetch.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/ByteBuffer.h"
#include "services/start/GameSetup.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/GameFiles.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Far more than any level the editor writes; a larger file is no level of ours.
constexpr size_t kLoaderMaxLevelBytes = size_t(64) * 1024 * 1024;

// `out` is assigned only on success. A file that yields no bytes, is empty or exceeds the size
// limit gives false and leaves the caller's buffer as it was.
bool loaderReadGameFile(const std::string& name, ByteBuffer& out) {
    size_t size = 0;
    std::unique_ptr<char[]> bytes(readWholeFile(name, &size));
    if (!bytes || size == 0 || size > kLoaderMaxLevelBytes) {
        return false;
    }
    out = ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.get()), size);
    return true;
}

// The name must pass the plain-name check before anything is opened, so a stored record cannot
// lead the read outside the data folder by a path.
bool loaderReadUserFile(const std::string& name, ByteBuffer& out) {
    if (!isPlainUserFileName(name)) {
        return false;
    }
    UserFile file;
    // The sign is tested before the cast: a negative size turned into size_t would become huge.
    if (!file.open(name, userFileRead, userFileInData) || file.size <= 0 ||
        static_cast<size_t>(file.size) > kLoaderMaxLevelBytes) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.size));
    // A short read counts as failure, so a partly filled buffer never reaches `out`.
    if (std::fread(bytes.data(), 1, bytes.size(), file.file) != bytes.size()) {
        return false;
    }
    out = ByteBuffer(bytes.data(), bytes.size());
    return true;
}

} // namespace

namespace {

// The record becomes the session's working level; the level itself goes with the change of screen.
void handOverToEditor(EditorOpening opening) {
    // The record is copied before `opening` can be moved into the router below. This happens even
    // when no scene change follows.
    communityContent().currentLevel() = opening.record;
    engine::Director* director = engine::Director::instance();
    // With a scene change already pending, a second hand-over updates the current level but does
    // not replace the scene again.
    if (director && director->getRunningScene() && !director->getNextScene()) {
        engine::Scene* next =
            EditorHandOver::makeScene
                ? EditorHandOver::makeScene(opening)
                : SceneRouter::installed().goToEditor(World::instance(), std::move(opening), true);
        if (next) {
            director->replaceScene(
                engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
        }
    }
}

} // namespace

bool loadLevelIntoEditor(const ByteBuffer& bytes, const OnlineLevel& record) {
    // The upper bound keeps the cast to uint32_t exact; a larger size would wrap and only part of
    // the bytes would be checked.
    if (bytes.size() == 0 || bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !OnlineLevelFetch::isValidLevel(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return false;
    }
    handOverToEditor(EditorOpening{record, ByteBuffer(bytes.data(), bytes.size())});
    return true;
}

bool loadUserLevelIntoEditor(const OnlineLevel& record) {
    // The player's own slot opens in the editor as a slot, whatever its file holds: the editor reads
    // it, and one that is damaged or cannot be read fails the load, which offers the slot's backup
    // and restore point.
    if (record.mappedDeviceLevelId > 0) {
        // Without bytes in the opening, true means only that the slot was handed over, not that
        // its file is readable.
        handOverToEditor(EditorOpening{record, std::nullopt});
        return true;
    }
    ByteBuffer bytes;
    return loaderReadUserFile(record.localLevelFile, bytes) && loadLevelIntoEditor(bytes, record);
}

CommunityEditorLoadLayer* CommunityEditorLoadLayer::create(int32_t kind, int32_t returnTag) {
    return engine::initAndAutorelease(new CommunityEditorLoadLayer(), [&](CommunityEditorLoadLayer* layer) {
        return layer->initWith(kind, returnTag);
    });
}

bool CommunityEditorLoadLayer::initWith(int32_t kind, int32_t returnTag) {
    if (!Layer::init()) {
        return false;
    }
    m_returnTag = returnTag;
    // The layer still starts when the list cannot be created, which is why users of list() check
    // for null.
    if (CommunityEditorLevelListLayer* list = CommunityEditorLevelListLayer::create(kind)) {
        addChildWithZAndTag(list, 0, kListTag);
    }
    startMenuAnimation(0.0f, kIn);
    // Without the scheduled update the menu animation would not advance, and leaving depends on
    // its finish callback.
    scheduleUpdate();
    return true;
}

CommunityEditorLevelListLayer* CommunityEditorLoadLayer::list() const {
    return dynamic_cast<CommunityEditorLevelListLayer*>(findChildByTag(kListTag));
}

engine::MenuSelector CommunityEditorLoadLayer::resolveMenuItemSelector(engine::Object*,
                                                                       const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityEditorLoadLayer> handlers[] = {
        {"backPressed:", &CommunityEditorLoadLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void CommunityEditorLoadLayer::update(float dt) {
    stepMenuAnimation(dt);
}

void CommunityEditorLoadLayer::backPressed(engine::Object*) {
    CommunityEditorLevelListLayer* shown = list();
    // Presses are dropped while the list is still animating and after leaving has begun. m_leaving
    // is not reset, so one layer leaves once.
    if (m_leaving || (shown && shown->menuAnimationDirection() != kIdle)) {
        return;
    }
    engine::Node* parent = getParent();
    auto* scene = dynamic_cast<CommunityPageHost*>(parent);
    if (scene) {
        // Only noted here; the host shows the page when the out animation has finished.
        scene->setPendingPage(3);
    } else if (!dynamic_cast<EditorMenuLayer*>(parent)) {
        engine::Director* director = engine::Director::instance();
        // Under any other parent the way back is the main menu, as a scene change. If one is
        // already pending, just the out animation runs.
        if (!director->getNextScene()) {
            if (engine::Scene* next = SceneRouter::installed().goWithSetup(
                    World::instance(), SceneKind::MainMenu, GameSetup(), false)) {
                director->replaceScene(
                    engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
            }
        }
        m_leaving = true;
        startMenuAnimation(0.0f, kOut);
        return;
    }
    m_leaving = true;
    startMenuAnimation(0.0f, kOut);
    // The list animates out together with its frame, but this layer's own finish callback
    // completes the exit.
    if (shown) {
        shown->startMenuAnimation(0.0f, kOut);
    }
}

void CommunityEditorLoadLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    engine::Node* parent = getParent();
    if (auto* scene = dynamic_cast<CommunityPageHost*>(parent)) {
        // The scene removes this layer: keep it alive until the frame's step has returned.
        retain();
        autorelease();
        scene->showPendingPage();
        return;
    }
    auto* menu = dynamic_cast<EditorMenuLayer*>(parent);
    // After a main menu exit there is no menu to return to, and the layer stays in place while the
    // scene is replaced.
    if (!menu) {
        return;
    }
    // Removal below may drop the last reference while update is still on the call stack; the
    // autorelease postpones destruction until later.
    retain();
    autorelease();
    if (m_returnTag == kHelpMenuReturnTag) {
        if (EditorHelpMenuLayer* help = EditorHelpMenuLayer::create()) {
            menu->addChildWithZAndTag(help, kEditorMenuZ, kHelpMenuReturnTag);
        }
    } else {
        menu->resumeFromSubMenu();
    }
    removeFromParentWithCleanup(true);
}

bool CommunityEditorLoadLayer::openLevel(const EditorListLevel* level, bool official, bool tutorial) {
    if (!level) {
        return false;
    }
    OnlineLevel record = level->record;
    // Changes the copy, so the list's record keeps its id. It comes before the branches so that
    // both the slot and the byte route carry -1.
    record.levelId = -1;
    ByteBuffer bytes;
    bool read = false;
    // Official and tutorial levels are tested first, so a slot number in their record has no
    // effect. An own level with slot 3 is handed over unread, while one with slot 0 and an empty
    // levelFile returns false.
    if (official || tutorial) {
        read = !level->levelFile.empty() && loaderReadGameFile(level->levelFile, bytes);
    } else if (record.mappedDeviceLevelId > 0) {
        // The player's own slot opens as that slot, whatever its file holds.
        handOverToEditor(EditorOpening{record, std::nullopt});
        return true;
    } else {
        read = !level->levelFile.empty() && loaderReadUserFile(level->levelFile, bytes);
    }
    if (!read) {
        return false;
    }
    return loadLevelIntoEditor(bytes, record);
}
