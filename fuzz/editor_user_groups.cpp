// A user group's file on arbitrary bytes ("saved_group_1.dat" in the user folder, listed in the level
// index without a known layer mask), met by the editor as the program meets it: the editor opens and
// its object groups load, the check pass loads the group into a preview and draws its icon, a few
// frames run. A group whose icon was built is placed in the level as the catalogue places it, the
// placed objects are saved as a new user group (checked, its icon drawn, its element written) and
// both groups are deleted again. What the editor placed from a group saves as a group that loads,
// and a deleted group leaves neither files nor element behind.
#include "FuzzEditor.h"

#include "game/world/core/ObjectGroup.h"
#include "services/util/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kGroupIndex[] = "<editor_levels/>\n<user_groups><group id=\"1\" file=\"saved_group_1.dat\" "
                           "image=\"saved_group_1.png\" tod_req=\"-1\" layer_mask=\"-1\"/></user_groups>\n";

ByteBuffer& level() {
    static ByteBuffer bytes = fuzz_editor::plainLevel();
    return bytes;
}

int32_t indexOfUserGroup(EditorFavorites& favourites, int32_t id) {
    const auto& groups = favourites.groups();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->userGroupId == id)
            return static_cast<int32_t>(i);
    return -1;
}

bool userGroupFilesLeft(int32_t id) {
    const std::filesystem::path data = FuzzTempFolder::userData();
    return std::filesystem::exists(data / userGroupFileName(EditorFavorites::kBaseName, id, ".dat")) ||
           std::filesystem::exists(data / userGroupFileName(EditorFavorites::kBaseName, id, ".png"));
}

bool indexHasGroup(int32_t id) {
    EditorLevelIndex& index = EditorLevelIndex::instance();
    index.forget();
    XmlNode* groups = index.levels() ? index.topElement("user_groups") : nullptr;
    for (XmlNode* element = groups ? groups->first_node() : nullptr; element;
         element = element->next_sibling())
        if (xmlIntAttribute(element, "id", -1) == id)
            return true;
    return false;
}

// Places the group's objects as the catalogue does and saves them as a new group: the id it got,
// 0 when nothing was placed or saved.
int32_t placeAndSaveAgain(EditorController& controller, EditorFavorites& favourites, int32_t index) {
    controller.selection().deselectAll();
    std::vector<q::GameObject*> added;
    if (!favourites.instantiateGroup(index, 60.0f, 5.0f, &controller.selection(), &added) || added.empty())
        return 0;
    fuzz_editor::frames(2);
    const int32_t id = nextUserGroupId(EditorLevelIndex::instance().topElement("user_groups"));
    const int32_t result = controller.saveUserGroup(EditorFavorites::kBaseName);
    // The objects came from a group that loaded: saved again, they load again.
    if (result == 2000)
        __builtin_trap();
    fuzz_editor::frames(2);
    return result == 0 ? id : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_editor::start();
    level();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(EditorLevelIndex::kFileName, kGroupIndex, sizeof kGroupIndex - 1);
    FuzzTempFolder::writeUserFile(userGroupFileName(EditorFavorites::kBaseName, 1, ".dat"), data, size);
    EditorLevelIndex::instance().forget();
    World* world = nullptr;
    EditorScene* scene = fuzz_editor::open(ByteBuffer(level().data(), level().size()), 0, world);
    EditorController* controller = EditorController::instance;
    EditorFavorites* favourites = editorFavorites();
    if (!scene || !controller || !favourites)
        __builtin_trap();
    fuzz_editor::frames(3);

    const int32_t first = indexOfUserGroup(*favourites, 1);
    if (first < 0)
        __builtin_trap();
    const ObjectGroupDefinition& group = *favourites->group(first);
    int32_t saved = 0;
    if (group.icon && !group.invalid)
        saved = placeAndSaveAgain(*controller, *favourites, first);
    if (saved > 0) {
        const int32_t again = indexOfUserGroup(*favourites, saved);
        if (again < 0 || favourites->group(again)->bytes.size() == 0)
            __builtin_trap();
        favourites->update();
        if (favourites->group(again)->invalid)
            __builtin_trap();
    }
    for (int32_t id : {1, saved}) {
        const int32_t at = id > 0 ? indexOfUserGroup(*favourites, id) : -1;
        if (at < 0)
            continue;
        if (!favourites->deleteUserGroup(at, true) || userGroupFilesLeft(id) || indexHasGroup(id))
            __builtin_trap();
    }
    fuzz_editor::close(scene);
    return 0;
}
