/*
 * Keeps the editor's list of placeable object groups, built in and saved by the player, and gives
 * each an icon. Loading only fills the list; a later check pass builds the missing icons by
 * loading each group's bytes into the edited world, drawing the new objects and removing them
 * again. The boolean flags of EditorFavorites decide when that pass runs and when the catalogue is
 * rebuilt. Saving a selection runs the same icon building on a trial copy first, and the picture
 * it leaves in the cache becomes the group's icon file. The controller reaches all this through
 * hooks that must be installed before it uses them.
 */
#include "editor/groups/EditorFavorites.h"

#include "editor/model/EditorController.h"
#include "editor/tools/EditorPicking.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/rendertexture/RenderTexture.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/DeviceProfile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace {

// An empty optional means that there is no path or the file does not open. An existing file of
// zero bytes gives an empty vector instead, so callers can tell the two apart.
std::optional<std::vector<uint8_t>> readUserFile(const std::string& name, UserFileLocation location) {
    const std::string path = userFilePath(name, location);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // The default-constructed iterator marks the end of the stream, so the whole file is copied;
    // binary mode keeps line-end bytes unchanged.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeUserFile(const std::string& name, UserFileLocation location, const uint8_t* bytes, size_t size) {
    return replaceUserFile(name, location, std::span<const unsigned char>(bytes, size));
}

// Writes the image as a PNG (alpha kept) to the cache file through a scratch file, so that the file
// itself is only ever replaced whole.
bool saveImageAsUserFile(engine::Image* image, const std::string& name, UserFileLocation location) {
    const std::string scratch = name + ".part.png";
    const std::string scratchPath = userFilePath(scratch, userFileInCache);
    // A failed save may leave a partial scratch file, so it is removed on this path too.
    if (scratchPath.empty() || !image->saveToFile(scratchPath, false)) {
        removeUserFile(scratch, userFileInCache);
        return false;
    }
    const std::optional<std::vector<uint8_t>> bytes = readUserFile(scratch, userFileInCache);
    removeUserFile(scratch, userFileInCache);
    return bytes && writeUserFile(name, location, bytes->data(), bytes->size());
}

// Gives a cleared 100 × 100 texture for groups that have nothing to draw. No reference is taken
// here for the caller; setIcon takes the one that keeps it.
engine::Texture2D* transparentIcon() {
    engine::RenderTexture* canvas = engine::RenderTexture::create(100, 100);
    if (!canvas) {
        return nullptr;
    }
    canvas->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    canvas->end();
    return canvas->getTexture();
}

const char* attribute(const XmlNode* node, const char* name) {
    return xmlTextAttribute(node, name);
}

// Whether a "group" element's "file" (required) and "image" (optional) are the names its id gives.
bool namesItsOwnFiles(const XmlNode* element, int32_t id) {
    // With id 7 the element must say "saved_group_7.dat" and, if it has an image at all,
    // "saved_group_7.png". Loading and deleting both ask this, so an element can't lead them to a
    // file that belongs to another id. The null test must come before the comparison, because a
    // missing attribute gives no text to compare.
    const char* file = attribute(element, "file");
    const char* image = attribute(element, "image");
    return file && userGroupFileName(EditorFavorites::kBaseName, id, ".dat") == file &&
           (!image || userGroupFileName(EditorFavorites::kBaseName, id, ".png") == image);
}

} // namespace

// ---- one group ----

ObjectGroupDefinition::~ObjectGroupDefinition() {
    setIcon(nullptr);
}

// Retains the new texture before releasing the old one: when both are the same texture, the other
// order could destroy it in between. Null just drops the current icon, which is how the destructor
// uses it.
void ObjectGroupDefinition::setIcon(engine::Texture2D* texture) {
    if (texture) {
        texture->retain();
    }
    if (icon) {
        icon->release();
    }
    icon = texture;
}

// Scales both sides by f = sqrt(budget / (w × h)), so that the area becomes the budget and the
// aspect ratio stays. A box of 400 × 100 with a budget of 10000 gives f = 0.5 and an icon of 200 ×
// 50; a box of 10 × 10 is enlarged to 100 × 100. Rounding down can make a side of a very thin box
// 0, which buildIcon tests before it makes a canvas.
GroupIconSize groupIconSize(float w, float h, float budget) {
    // The negated comparisons also turn away NaN, which a plain "w <= 0" would let through.
    if (!(w > 0.0f) || !(h > 0.0f)) {
        return {};
    }
    const double f = std::sqrt(double(budget) / (double(w) * double(h)));
    return {static_cast<int32_t>(std::floor(f * w)), static_cast<int32_t>(std::floor(f * h))};
}

float groupIconPixelBudget() {
    return isPoorPerformanceDevice() || isMediumPerformanceDevice() ? 10000.0f : 20000.0f;
}

// Base "saved_group", id 7 and ".dat" give "saved_group_7.dat". The buffer holds any 32-bit id
// with a short extension; a longer suffix would be cut off by snprintf, not overrun the buffer.
std::string userGroupFileName(const std::string& baseName, int32_t id, const char* extension) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%i%s", static_cast<int>(id), extension);
    return baseName + suffix;
}

bool ObjectGroupDefinition::buildIcon(World* world) {
    // The stored picture is taken only when the layer mask is already known, because this way the
    // objects that would give the mask are never loaded. If the file is absent or does not decode,
    // the code goes on and renders the icon from the bytes.
    if (!imageFile.empty() && !icon && layerMask >= 0) {
        if (std::optional<std::vector<uint8_t>> png = readUserFile(imageFile, userFileInData)) {
            auto* image = new engine::Image();
            auto* texture = new engine::Texture2D();
            const bool made = image->initWithImageData(png->data(), static_cast<int>(png->size()),
                                                       engine::ImageType::Png) &&
                              texture->initWithImage(image);
            image->release();
            if (made) {
                setIcon(texture);
            }
            // Drops the reference that came with new. After setIcon the definition holds its own;
            // after a failed decode this is the last one and the texture goes.
            texture->release();
            if (made) {
                return true;
            }
        }
    }
    engine::Director* director = engine::Director::instance();
    const engine::Size window = director->getWindowSize();
    if (!(window.width > 0.0f) || !(window.height > 0.0f)) {
        return false;
    }
    director->setNextDeltaTimeZero(true);
    if (!world) {
        return false;
    }

    // The preview: the group's objects loaded at the origin. The level file's checked readers walk
    // the chunks; a damaged file fails here.
    q::ObjectGroup preview;
    // The buffer belongs to the definition and is read again for each preview and each placement,
    // so every load has to start from its beginning.
    bytes.setCursor(0);
    // Taken before the load, as the only way to tell afterwards which members are new. Without it
    // the clean-up could remove objects of the player's level.
    const std::set<q::GameObject*> before(world->m_allObjects.begin(), world->m_allObjects.end());
    // A group the player saved (or the check of one being saved) is this program's own file: it
    // must reach its end.
    const LevelFile::End end = userGroupId >= 0 ? LevelFile::End::required : LevelFile::End::mayBeMissing;
    const int32_t loadResult = LevelFile::loadGroup(*world, q::Position{}, bytes, &preview, end);
    // The reader may take a level object along as a member (the partner a loaded portal found):
    // the preview is what it made.
    std::vector<q::GameObject*> objects;
    for (q::GameObject* member : preview.members()) {
        if (!before.count(member)) {
            objects.push_back(member);
        }
    }
    // Undoes the preview load and has to run on each path after it, the failed one included, since
    // a failed load may already have made some objects. The group lets go of its members first.
    // The types are read into a separate list before the first removal, so that no object is asked
    // for its type after it has gone; lasers are not passed to removeObject.
    auto release = [&] {
        preview.clearMembers();
        std::vector<q::GameObject*> kept;
        for (q::GameObject* object : objects) {
            if (object->typeId() != q::ObjectType::Laser) {
                kept.push_back(object);
            }
        }
        // Each preview object goes by itself: the partner of a preview portal is not taken along
        // (the group reader clears the flag when it ends).
        const bool merging = LevelFile::sMergingObjects;
        LevelFile::sMergingObjects = true;
        for (q::GameObject* object : kept) {
            world->removeObject(object, true);
        }
        LevelFile::sMergingObjects = merging;
    };
    if (loadResult != 0) {
        engine::engineLog("object groups: the objects of \"%s\" do not load (%d)", name.c_str(),
                          static_cast<int>(loadResult));
        release();
        return false;
    }

    engine::Node* root = engine::Node::create();
    root->setPosition(engine::Point(0.0f, 0.0f));
    // Both results start from nothing, so building again does not add to earlier counts.
    layerMask = 0;
    typeCounts.clear();
    int32_t added = 0;
    for (q::GameObject* object : objects) {
        const int32_t layer = object->layer();
        // Layers 0 and 3 give 1 | 8 = 9. Stopping at layer 30 keeps the sign bit clear, so a
        // computed mask is never negative and can't be mistaken for the -1 that means unknown.
        if (layer >= 0 && layer < 31) {
            layerMask |= 1 << layer;
        }
        ++typeCounts[object->typeId()];
        // Joints and logic objects draw above the rest.
        const int32_t bit = objectCategoryBit(object->typeId());
        const bool iconOnly = bit == 4 || bit == 8;
        engine::Sprite* source = object->sprite();
        // Hidden objects and those without a texture are left out of the picture only; they have
        // already been counted in the mask and the type counts.
        if (!source || !object->isVisible() || !source->getTexture()) {
            continue;
        }
        // The picture is drawn from copies, so the preview objects' own sprites stay where they
        // are and can be removed with their objects.
        engine::Sprite* copy = engine::Sprite::createWithFrame(source->displayFrame());
        if (!copy) {
            continue;
        }
        copy->setFlipX(source->isFlipX());
        copy->setFlipY(source->isFlipY());
        copy->setAnchorPoint(source->getAnchorPoint());
        copy->setScaleXY(source->getScaleX(), source->getScaleY());
        copy->setRotation(source->getRotation());
        copy->setPosition(source->getPosition());
        // The running number keeps the drawing order of the list: the third sprite drawn gets 2,
        // or 102 if it is a joint or logic object.
        root->addChildWithZ(copy, added + (iconOnly ? 100 : 0));
        ++added;
    }

    const engine::Rect box = root->getBoundingBoxWithChildren(true);
    const float w = box.size.width;
    const float h = box.size.height;
    if (w > 0.0f && h > 0.0f) {
        // Stretches the box over the whole window, whatever its aspect ratio; the canvas made
        // below has the box's proportions again. The scale also moves the box, so the shift is
        // worked out in scaled units. With a window 800 wide and a box from x = 100 to 300 the
        // scale is 4, cx is 800 and the root goes to -400, which puts the box's edges at 0 and
        // 800.
        root->setScaleXY(window.width / w, window.height / h);
        // The box's centre on the window's centre on both axes, wherever the box starts.
        const float cx = (box.origin.x + w * 0.5f) * window.width / w;
        const float cy = (box.origin.y + h * 0.5f) * window.height / h;
        root->setPosition(engine::Point(window.width * 0.5f - cx, window.height * 0.5f - cy));
        const GroupIconSize size = groupIconSize(w, h, groupIconPixelBudget());
        if (size.width >= 1 && size.height >= 1) {
            if (engine::RenderTexture* canvas = engine::RenderTexture::create(size.width, size.height)) {
                ++renderedIcons;
                canvas->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
                root->visit();
                canvas->end();
                setIcon(canvas->getTexture());
                // Only the trial run of a save writes its picture to the cache, where
                // saveUserGroup picks it up as the new group's icon.
                if (isCheckDefinition()) {
                    if (engine::Image* image = canvas->newImage(true)) {
                        saveImageAsUserFile(image, EditorFavorites::kCheckImage, userFileInCache);
                        image->release();
                    }
                }
            }
        }
    }
    release();
    // Reached when nothing visible was found or no canvas could be made. A blank icon still counts
    // as built, so the group stays in the list as valid. A trial run needs the blank picture as a
    // file too, and a canvas of its own to take that image from.
    if (!icon) {
        setIcon(transparentIcon());
        if (isCheckDefinition()) {
            engine::RenderTexture* canvas = engine::RenderTexture::create(100, 100);
            if (canvas) {
                canvas->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
                canvas->end();
                if (engine::Image* image = canvas->newImage(true)) {
                    saveImageAsUserFile(image, EditorFavorites::kCheckImage, userFileInCache);
                    image->release();
                }
            }
        }
    }
    return true;
}

// The flag is shared by the whole program and does not survive a group load, so the earlier value
// is put back here and not simply cleared.
bool ObjectGroupDefinition::iconBuildFails(World* world) {
    const bool merging = LevelFile::sMergingObjects;
    LevelFile::sMergingObjects = true;
    const bool built = buildIcon(world);
    LevelFile::sMergingObjects = merging;
    return !built;
}

// ---- the list ----

ObjectGroupDefinition* EditorFavorites::group(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_groups.size())) {
        return nullptr;
    }
    return m_groups[static_cast<size_t>(index)].get();
}

void EditorFavorites::appendGroup(std::unique_ptr<ObjectGroupDefinition> definition) {
    m_groups.push_back(std::move(definition));
}

void EditorFavorites::clearGroups() {
    m_groups.clear();
    // Without this reset update would take the newly loaded groups for checked and never build
    // their icons.
    allIconsChecked = false;
}

bool EditorFavorites::loadBuiltInGroups() {
    const XmlNode* root = editorObjectGroupsDocument.first_node();
    if (!root) {
        return true;
    }
    for (const XmlNode* element = root->first_node(); element; element = element->next_sibling()) {
        const char* file = attribute(element, "file");
        if (!file) {
            continue;
        }
        std::optional<engine::Data> data =
            engine::FileUtils::instance()->getFileData(std::string("editor/objectgroups/") + file, "rb");
        if (!data || data->empty()) {
            continue;
        }
        // The user group id stays at its default of -1. That keeps deleteUserGroup away from
        // built-in groups and lets their data end without the end mark that saved groups must
        // have.
        auto definition = std::make_unique<ObjectGroupDefinition>();
        definition->category = xmlIntAttribute(element, "category", 0);
        definition->name = xmlTextAttributeOr(element, "name", "");
        definition->description = xmlTextAttributeOr(element, "desc", "");
        definition->showIcons = xmlIntAttribute(element, "show_icons", 0) != 0;
        definition->timeOfDayRequirement = xmlIntAttribute(element, "tod_req", -1);
        definition->bytes = ByteBuffer(data->data(), data->size());
        m_groups.push_back(std::move(definition));
    }
    return true;
}

bool EditorFavorites::loadUserGroups() {
    EditorLevelIndex& index = editorLevelsDocument();
    // Each function here that works on the index calls levels() before it asks for the top
    // element; keep that order.
    index.levels();
    XmlNode* groupsElement = index.topElement("user_groups");
    if (!groupsElement) {
        return true;
    }
    bool changed = false;
    XmlNode* element = groupsElement->first_node();
    while (element) {
        // Fetched before the element can be removed, because a removed rapidxml node no longer
        // leads to its siblings.
        XmlNode* next = element->next_sibling();
        const char* file = attribute(element, "file");
        const int32_t id = xmlIntAttribute(element, "id", -1);
        if (!file || id < 0) {
            element = next;
            continue;
        }
        // The names come from the id; an element that names other files is left alone.
        const std::string dataName = userGroupFileName(kBaseName, id, ".dat");
        const std::string imageName = userGroupFileName(kBaseName, id, ".png");
        const char* image = attribute(element, "image");
        if (!namesItsOwnFiles(element, id)) {
            engine::engineLog(
                "object groups: the group element with id %d names other files than its own; passed over",
                static_cast<int>(id));
            element = next;
            continue;
        }
        std::optional<std::vector<uint8_t>> bytes = readUserFile(dataName, userFileInData);
        if (bytes) {
            auto definition = std::make_unique<ObjectGroupDefinition>();
            definition->category = ObjectGroupDefinition::kUserCategory;
            definition->name = dataName;
            definition->imageFile = image ? imageName : std::string();
            definition->showIcons = true;
            definition->userGroupId = id;
            definition->timeOfDayRequirement = xmlIntAttribute(element, "tod_req", -1);
            // An element without the attribute gives -1, which makes buildIcon render a preview
            // and work the mask out instead of taking the stored picture.
            definition->layerMask = xmlIntAttribute(element, "layer_mask", -1);
            definition->bytes = ByteBuffer(bytes->data(), bytes->size());
            m_groups.push_back(std::move(definition));
            allIconsChecked = false;
        } else {
            // Removing the element frees its id for the next saved group. The index is written
            // once, after the walk, and only if something was removed.
            groupsElement->remove_node(element);
            changed = true;
        }
        element = next;
    }
    if (changed) {
        index.write();
    }
    return true;
}

// The remaining groups keep their order. Erasing destroys the definitions, which releases their
// icons and ends every pointer to them that group() gave out.
void EditorFavorites::removeUserGroups() {
    const auto end = std::remove_if(m_groups.begin(), m_groups.end(), [](const auto& definition) {
        return definition->category == ObjectGroupDefinition::kUserCategory;
    });
    if (end != m_groups.end()) {
        m_groups.erase(end, m_groups.end());
        allIconsChecked = false;
    }
}

// Turns a finished load into one check pass. A full load leaves reloadRequested and loaded set;
// the first call after it trades them for checkPending and goes straight on to the pass. Later
// calls return early until new groups clear allIconsChecked and a check is pending again.
void EditorFavorites::update() {
    if (reloadRequested && loaded) {
        checkPending = true;
        loaded = false;
        reloadRequested = false;
    }
    if (!checkPending || allIconsChecked) {
        return;
    }
    checkPass();
}

// Handles only groups with neither an icon nor a failure mark, so after a reload of the user
// groups the built-in ones are not rendered again. The catalogue is rebuilt after all icons have
// been tried, at most once per load, because it must leave out the groups marked here.
void EditorFavorites::checkPass() {
    for (const auto& definition : m_groups) {
        if (definition->icon || definition->invalid) {
            continue;
        }
        if (definition->iconBuildFails(m_world)) {
            // Never deleted automatically: a group that fails now may load again later (a window
            // without size, a newer program). It stays on disk and out of the catalogue.
            definition->invalid = true;
            engine::engineLog("object groups: the icon of \"%s\" cannot be built; the group is hidden",
                              definition->name.c_str());
        }
    }
    allIconsChecked = true;
    if (!catalogueRefreshed) {
        if (EditorController* controller = EditorController::instance) {
            controller->rebuildObjectCatalogue();
        }
        catalogueRefreshed = true;
    }
    checkPending = false;
}

bool EditorFavorites::deleteUserGroup(int32_t index, bool userGroupsOnly) {
    const ObjectGroupDefinition* definition = group(index);
    if (!definition) {
        return false;
    }
    // userGroupsOnly also demands the user category; without it a valid id is enough. A built-in
    // group has the id -1 and is refused either way.
    if ((userGroupsOnly && !definition->isUserGroup()) || definition->userGroupId < 0) {
        return false;
    }
    EditorLevelIndex& levelIndex = editorLevelsDocument();
    levelIndex.levels();
    XmlNode* groupsElement = levelIndex.topElement("user_groups");
    if (!groupsElement || !groupsElement->first_node()) {
        return false;
    }
    XmlNode* element = groupsElement->first_node();
    // The element the group was loaded from: its id, and the names the id gives.
    while (element && (xmlIntAttribute(element, "id", -1) != definition->userGroupId ||
                       !namesItsOwnFiles(element, definition->userGroupId))) {
        element = element->next_sibling();
    }
    if (!element) {
        return false;
    }
    // The files are those of the id, whatever the element names.
    removeUserFile(userGroupFileName(kBaseName, definition->userGroupId, ".dat"), userFileInData);
    removeUserFile(userGroupFileName(kBaseName, definition->userGroupId, ".png"), userFileInData);
    // The files go before the element. Should the index not get written, it still lists the group,
    // but the next load from it finds no ".dat" and drops the element.
    groupsElement->remove_node(element);
    return levelIndex.write();
}

// Returns true once the objects are loaded, and fills the optional list only then. The selection
// may hold other objects already, so the new ones are found by comparing with the world as it was
// before the load.
bool EditorFavorites::instantiateGroup(int32_t index, float x, float y, q::ObjectGroup* selection,
                                       std::vector<q::GameObject*>* added) {
    ObjectGroupDefinition* definition = group(index);
    World* const world = m_world;
    if (!definition || definition->bytes.size() == 0 || !world || !selection) {
        return false;
    }
    definition->bytes.setCursor(0);
    const std::set<q::GameObject*> before(world->m_allObjects.begin(), world->m_allObjects.end());
    const LevelFile::End end =
        definition->userGroupId >= 0 ? LevelFile::End::required : LevelFile::End::mayBeMissing;
    if (LevelFile::loadGroup(*world, q::Position{x, y, 0.0f}, definition->bytes, selection, end) != 0) {
        return false;
    }
    std::vector<q::GameObject*> loaded;
    for (q::GameObject* member : selection->members()) {
        if (!before.count(member)) {
            loaded.push_back(member);
        }
    }
    // Walks a copy of the list, because the loop appends the new partners to the original and that
    // could invalidate its iterators. The partners need no visit of their own: both directions of
    // the link are set here.
    for (q::GameObject* object : std::vector<q::GameObject*>(loaded)) {
        auto* portal = dynamic_cast<q::Portal*>(object);
        if (!portal || portal->linkedPortal) {
            continue;
        }
        auto* copy = static_cast<q::Portal*>(portal->clone());
        portal->linkedPortal = copy;
        copy->linkedPortal = portal;
        world->addObject(copy, true, true);
        selection->addObject(copy);
        loaded.push_back(copy);
    }
    if (added) {
        *added = loaded;
    }
    return true;
}

// Null for a bad index and also for a group whose icon is not built yet. The definition keeps the
// reference, so a caller that holds on to the texture must retain it.
engine::Texture2D* EditorFavorites::groupIcon(int32_t index) const {
    const ObjectGroupDefinition* definition = group(index);
    return definition ? definition->icon : nullptr;
}

const std::map<int32_t, int32_t>* EditorFavorites::groupTypeCounts(int32_t index) const {
    const ObjectGroupDefinition* definition = group(index);
    return definition ? &definition->typeCounts : nullptr;
}

// The load leaves its request flags set, and update turns them into a check pass within this same
// call.
void EditorFavorites::startUp() {
    loadAll();
    update();
}

// Runs the pass directly and leaves the request flags set. The next update clears them, then stops
// because allIconsChecked is already true, so the icons are not checked twice.
void EditorFavorites::reloadAll() {
    loadAll();
    checkPass();
}

void EditorFavorites::loadAll() {
    checkPending = false;
    catalogueRefreshed = false;
    clearGroups();
    reloadRequested = true;
    // Built-in groups must come first: callers address groups by index and rely on this order.
    loadBuiltInGroups();
    loadUserGroups();
    loaded = true;
}

// Only marks the check as due. If there were no user groups before and none after, allIconsChecked
// stays as it was, and after a finished pass update then does nothing, since the list has not
// changed.
void EditorFavorites::reloadUserGroups() {
    removeUserGroups();
    loadUserGroups();
    checkPending = true;
    catalogueRefreshed = false;
}

// ---- the check and saving ----

int32_t checkUserGroupData(World* world, const ByteBuffer& bytes) {
    // The data takes the way over the disk, so the check runs on what a later start would read and
    // not on the buffer in memory.
    if (!writeUserFile(EditorFavorites::kCheckData, userFileInCache, bytes.data(), bytes.size())) {
        return 1000;
    }
    std::optional<std::vector<uint8_t>> back = readUserFile(EditorFavorites::kCheckData, userFileInCache);
    if (!back) {
        return 1001;
    }
    ObjectGroupDefinition check;
    check.name = "group_check";
    check.bytes = ByteBuffer(back->data(), back->size());
    // An id of 0 or more makes the reader insist on the end of the data, as for a real user group.
    // Together with the check category it makes this a check definition, whose icon buildIcon also
    // writes to the cache. The definition itself is gone when this function returns; the picture
    // file is what remains.
    check.userGroupId = ObjectGroupDefinition::kCheckGroupId;
    check.category = ObjectGroupDefinition::kCheckCategory;
    check.showIcons = true;
    if (check.iconBuildFails(world)) {
        return 2000;
    }
    return check.icon ? 0 : 2001;
}

// Starts the scan again after each step, because the ids may stand in any order. With the ids 2
// and 1 in the index, 1 is found taken, then 2, and the third scan finds no 3 and returns it. A
// null element counts as an empty list and gives 1.
int32_t nextUserGroupId(const XmlNode* userGroups) {
    int32_t id = 1;
    for (bool again = true; again;) {
        again = false;
        for (const XmlNode* element = userGroups ? userGroups->first_node() : nullptr; element;
             element = element->next_sibling()) {
            if (xmlIntAttribute(element, "id", -1) == id) {
                ++id;
                again = true;
                break;
            }
        }
        if (id > EditorFavorites::kMaxUserGroups) {
            return -1;
        }
    }
    return id;
}

namespace {

// The selection's objects in the world's order, each obstacle followed by its laser.
std::vector<q::GameObject*> objectsToSave(World& world, const q::ObjectGroup& selection) {
    const std::set<q::GameObject*> members(selection.members().begin(), selection.members().end());
    std::vector<q::GameObject*> objects;
    std::set<q::GameObject*> taken;
    for (q::GameObject* object : world.m_allObjects) {
        // The second set keeps each object to one entry, also when a laser is both selected itself
        // and attached to a selected obstacle.
        if (!members.count(object) || !taken.insert(object).second) {
            continue;
        }
        objects.push_back(object);
        if (object->typeId() == q::ObjectType::Obstacle) {
            // The laser is saved with its obstacle even if the player did not select it.
            if (q::Laser* laser = q::findLaserAttachedTo(world, object)) {
                if (taken.insert(laser).second) {
                    objects.push_back(laser);
                }
            }
        }
    }
    return objects;
}

void moveObjects(const std::vector<q::GameObject*>& objects, float dx, float dy) {
    for (q::GameObject* object : objects) {
        const q::Position p = object->position();
        object->setPlacementPosition(q::Position{p.x + dx, p.y + dy, p.z});
    }
}

} // namespace

int32_t saveUserGroup(EditorController* controller, const std::string& baseName) {
    World* const world = controller ? controller->editedWorld() : nullptr;
    EditorLevelIndex& index = editorLevelsDocument();
    if (!index.levels()) {
        return 1;
    }
    XmlNode* groupsElement = index.topElement("user_groups");
    if (!groupsElement) {
        groupsElement = index.appendTopElement("user_groups");
        if (!groupsElement) {
            return 2;
        }
    }
    // Chosen before the selection is looked at, so a full index answers 3 even when there is
    // nothing to save.
    const int32_t id = nextUserGroupId(groupsElement);
    if (id < 0) {
        return 3;
    }
    if (!controller || !world || controller->selection().members().empty()) {
        return 0;
    }
    const q::ObjectGroup& selection = controller->selection();
    const std::vector<q::GameObject*> objects = objectsToSave(*world, selection);
    // Built by the same rule as in buildIcon and stored with the group, so that later loads can
    // use the picture file without a preview.
    int32_t layerMask = 0;
    TimeOfDay timeOfDay = TimeOfDay::None;
    for (q::GameObject* member : selection.members()) {
        const int32_t layer = member->layer();
        if (layer >= 0 && layer < 31) {
            layerMask |= 1 << layer;
        }
        // Only a background object ties the group to a time of day, the level's own, or dawn if
        // the level has no info. Without one the group keeps None.
        if (timeOfDay == TimeOfDay::None && member->typeId() == q::ObjectType::Background) {
            timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
        }
    }
    // The group is saved around the origin so that it can be placed around any point. With the
    // centre at (30, 12), an object at (32, 15) is saved at (2, 3). These are the level's real
    // objects, so nothing may return between this move and the one back at the end; errors are
    // carried in result and done instead. The centre must also be kept from before the move.
    const q::Position centre = selection.centre(false);
    moveObjects(objects, -centre.x, -centre.y);

    int32_t result = 0;
    ByteBuffer bytes;
    const std::string dataName = userGroupFileName(baseName, id, ".dat");
    const std::string imageName = userGroupFileName(baseName, id, ".png");
    bool done = false;
    if (LevelFile::saveGroup(*world, bytes, baseName, objects) != 0) {
        done = true;
    } else if (const int32_t check = checkUserGroupData(world, bytes)) {
        result = check;
        done = true;
    }
    if (!done) {
        if (!writeUserFile(dataName, userFileInData, bytes.data(), bytes.size())) {
            result = 4;
        }
        // The picture comes from the check just passed, so it shows the same data that was written
        // above.
        const std::optional<std::vector<uint8_t>> icon =
            readUserFile(EditorFavorites::kCheckImage, userFileInCache);
        if (!icon) {
            result = 10;
        } else if (!writeUserFile(imageName, userFileInData, icon->data(), icon->size())) {
            result = 11;
        } else if (result == 0) {
            // The element is added only after both files were written, so a failed save leaves no
            // entry in the index and its id stays free.
            XmlNode* element = index.makeLevelElement();
            element->name("group");
            index.setAttribute(element, "id", std::to_string(id));
            index.setAttribute(element, "file", dataName);
            index.setAttribute(element, "image", imageName);
            index.setAttribute(element, "tod_req", std::to_string(numberOf(timeOfDay)));
            index.setAttribute(element, "layer_mask", std::to_string(layerMask));
            groupsElement->append_node(element);
            index.write();
        }
    }
    moveObjects(objects, centre.x, centre.y);
    if (result != 0) {
        return result;
    }
    controller->reloadFavouriteGroups();
    return 0;
}

// ---- the controller's hooks ----

EditorFavorites* editorFavorites() {
    EditorController* controller = EditorController::instance;
    // The cast relies on the start-up hook below, which gives the controller an EditorFavorites to
    // keep; another type stored there would break it.
    return controller ? static_cast<EditorFavorites*>(controller->favourites()) : nullptr;
}

namespace {

EditorFavorites* favouritesOf(EditorController& controller) {
    return static_cast<EditorFavorites*>(controller.favourites());
}

} // namespace

// Fills the controller's table of hooks with functions that pass each call on to its own list. All
// except the start-up and save hooks accept that the list does not exist yet and then do nothing
// or return null or false.
void installEditorGroups() {
    EditorController::GroupHooks& hooks = EditorController::groupHooks();
    hooks.startUp = [](EditorController& controller) {
        // The list is made once and kept by the controller. A later start-up loads it anew but
        // keeps the world it was given first.
        if (!controller.favourites()) {
            controller.keepFavourites(std::make_shared<EditorFavorites>(controller.editedWorld()));
        }
        favouritesOf(controller)->startUp();
    };
    hooks.update = [](EditorController& controller) {
        if (EditorFavorites* favourites = favouritesOf(controller)) {
            favourites->update();
        }
    };
    hooks.typeCounts = [](EditorController& controller, int32_t index) -> const std::map<int32_t, int32_t>* {
        EditorFavorites* favourites = favouritesOf(controller);
        return favourites ? favourites->groupTypeCounts(index) : nullptr;
    };
    hooks.saveUserGroup = [](EditorController& controller, const std::string& baseName) {
        return saveUserGroup(&controller, baseName);
    };
    hooks.reloadObjectGroups = [](EditorController& controller) {
        if (EditorFavorites* favourites = favouritesOf(controller)) {
            favourites->reloadAll();
        }
    };
    hooks.reloadFavouriteGroups = [](EditorController& controller) {
        if (EditorFavorites* favourites = favouritesOf(controller)) {
            favourites->reloadUserGroups();
        }
    };
    hooks.instantiate = [](EditorController& controller, int32_t index, float x, float y,
                           q::ObjectGroup* into) {
        EditorFavorites* favourites = favouritesOf(controller);
        return favourites && favourites->instantiateGroup(index, x, y, into);
    };
    hooks.deleteUserGroupAt = [](EditorController& controller, int32_t index) {
        EditorFavorites* favourites = favouritesOf(controller);
        // The category is not demanded here, but deleteUserGroup still refuses a group without an
        // id of its own.
        return favourites && favourites->group(index) && favourites->deleteUserGroup(index, false);
    };
}
