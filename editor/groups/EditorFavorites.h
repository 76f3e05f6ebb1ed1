#pragma once

// The editor's object groups: ready-made arrangements of objects placed into the level in one step.
// Built-in groups come from "editor_objectgroups.xml" with their files under "editor/objectgroups/";
// user groups are saved from the selection as "saved_group_<id>.dat" with the icon
// "saved_group_<id>.png" in the user folder's "data/", listed under the index's "user_groups"
// element (ids 1 to 20). Every group gets an icon rendered from a preview of its objects.

#include "services/bytes/ByteBuffer.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EditorController;
class World;

namespace engine {
class Texture2D;
}
namespace q {
class GameObject;
class ObjectGroup;
} // namespace q

// One group of the list.
struct ObjectGroupDefinition {
    static constexpr int32_t kUserCategory = 102;
    static constexpr int32_t kCheckCategory = -1000;
    static constexpr int32_t kCheckGroupId = 100000;

    ObjectGroupDefinition() = default;
    ~ObjectGroupDefinition();
    ObjectGroupDefinition(const ObjectGroupDefinition&) = delete;
    ObjectGroupDefinition& operator=(const ObjectGroupDefinition&) = delete;

    int32_t category = 0;
    std::string name;
    // A user group's icon file in "data/" (empty for built-in groups).
    std::string imageFile;
    std::string description;
    // Whether the preview shows the group's logic objects and joints as icons; the preview reads a
    // group's links and joints through the level file's group reader either way.
    bool showIcons = false;
    // Retained; null until built.
    engine::Texture2D* icon = nullptr;
    ByteBuffer bytes;
    std::map<int32_t, int32_t> typeCounts;
    // Bit i for an object on layer i; -1 until known.
    int32_t layerMask = -1;
    int32_t userGroupId = -1;
    // -1 any time of day.
    int32_t timeOfDayRequirement = -1;
    // Its icon could not be built: left out of the catalogue, kept on disk.
    bool invalid = false;
    // Icons rendered from previews so far, by every definition.
    static inline int64_t renderedIcons = 0;

    bool isUserGroup() const { return category == kUserCategory && userGroupId >= 0; }
    bool isCheckDefinition() const { return userGroupId >= 0 && category <= kCheckCategory; }
    void setIcon(engine::Texture2D* texture);

    // Loads the bytes into a preview in the world, counts its objects per type and layer and renders
    // the icon; a user group with a stored icon file and a known layer mask takes that file instead.
    // False when the bytes do not load, the window has no size or there is no world to load them in.
    bool buildIcon(World* world);
    // buildIcon with the group-loading flag set; true when it failed.
    bool iconBuildFails(World* world);
};

// The icon's pixel size for a preview box w × h: about `budget` pixels with the box's aspect ratio.
struct GroupIconSize {
    int32_t width = 0;
    int32_t height = 0;
};
GroupIconSize groupIconSize(float w, float h, float budget);
// 10000 on poor and medium devices, 20000 otherwise.
float groupIconPixelBudget();

// The names of a user group's files, made from its id alone.
std::string userGroupFileName(const std::string& baseName, int32_t id, const char* extension);

class EditorFavorites {
public:
    static constexpr int32_t kMaxUserGroups = 20;
    static constexpr const char* kCheckData = "group_check.dat";
    static constexpr const char* kCheckImage = "group_check.png";
    static constexpr const char* kBaseName = "saved_group";

    // The groups of the editor of that world: their previews and placed copies go into it. Without
    // a world the lists still load and delete, but no icon is built and nothing is placed.
    explicit EditorFavorites(World* world = nullptr) : m_world(world) {}

    // Built-in groups first (file order), then user groups (index order).
    const std::vector<std::unique_ptr<ObjectGroupDefinition>>& groups() const { return m_groups; }
    ObjectGroupDefinition* group(int32_t index) const;
    void appendGroup(std::unique_ptr<ObjectGroupDefinition> definition);

    void clearGroups();
    bool loadBuiltInGroups();
    // Appends the groups of "user_groups"; an element whose ".dat" is missing is removed from the
    // index, one whose names differ from those its id gives is passed over and logged.
    bool loadUserGroups();
    void removeUserGroups();
    // The check pass when one is due; nothing otherwise.
    void update();
    // Deletes the group's two files and its element, then writes the index; true when the index was
    // written. The definition stays in the list.
    bool deleteUserGroup(int32_t index, bool userGroupsOnly);
    // Loads the group's objects into the world, centred on the point, and into the selection; a
    // portal without a partner gets a copy of itself as partner. Null when nothing was loaded, else
    // the objects added.
    bool instantiateGroup(int32_t index, float x, float y, q::ObjectGroup* selection,
                          std::vector<q::GameObject*>* added = nullptr);
    engine::Texture2D* groupIcon(int32_t index) const;
    const std::map<int32_t, int32_t>* groupTypeCounts(int32_t index) const;

    // Start-up: clear, load both sources, check at once.
    void startUp();
    // Clears, loads both sources and runs the check pass at once.
    void reloadAll();
    // Replaces the user groups by those of the index; the next update checks them and rebuilds the
    // catalogue.
    void reloadUserGroups();

    bool allIconsChecked = false;
    bool checkPending = false;
    bool catalogueRefreshed = false;
    bool reloadRequested = false;
    bool loaded = false;

private:
    // Forgets every group and loads the built-in and the user groups again.
    void loadAll();
    void checkPass();

    World* m_world = nullptr;
    std::vector<std::unique_ptr<ObjectGroupDefinition>> m_groups;
};

// 0 the bytes load and give an icon; 1000 "group_check.dat" cannot be written; 1001 it cannot be read
// back; 2000 the bytes do not load; 2001 no icon was made. Leaves the icon in "group_check.png".
int32_t checkUserGroupData(World* world, const ByteBuffer& bytes);

// The smallest id from 1 that no child of "user_groups" has; -1 when 1 to 20 are all in use.
int32_t nextUserGroupId(const rapidxml::xml_node<char>* userGroups);

// Saves the controller's selection as a user group: 0 done (also for an empty selection or no
// controller); 1 no "editor_levels"; 2 no "user_groups" could be made; 3 all 20 ids in use; 4 the
// ".dat" cannot be written; 10 the check icon cannot be read; 11 the ".png" cannot be written; or a
// result of checkUserGroupData.
int32_t saveUserGroup(EditorController* controller, const std::string& baseName);

// The favourites of the running editor (null when none) and the controller's hooks.
EditorFavorites* editorFavorites();
void installEditorGroups();
