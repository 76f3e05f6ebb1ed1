/*
 * Loads the game's definition files into global XML documents and builds maps from ids to the
 * nodes inside them. load() empties the old data, parses the files and fills the maps;
 * findTheme(), findBackground() and obstacleNode() then look nodes up. The maps hold bare pointers
 * into the documents, and the documents point into the text buffers kept by documentTexts(), so
 * the three have to be dropped together. Loads and resets raise a generation counter by which
 * keepers of parsed data notice that it is stale.
 */
#include "services/gamedata/GameData.h"
#include "services/gamedata/DefinitionsGeneration.h"

#include "engine/core/base/EngineLog.h"
#include "services/gamedata/XmlElements.h"
#include "services/util/GameFiles.h"
#include "services/util/XmlText.h"

#include "platform/JsonText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <vector>

namespace {
uint64_t s_definitionsGeneration = 0;
} // namespace

XmlDocument obstaclesDocument;
XmlDocument gameplayDocument;
XmlDocument particleEffectsDocument;
XmlDocument soundsDocument;
XmlDocument backgroundDocument;
XmlDocument avatarsDocument;
XmlDocument objectPropertiesDocument;
XmlDocument levelsDocument;
XmlDocument levelPacksDocument;
XmlDocument toolsDocument;
XmlDocument eyesDocument;
XmlDocument tipsDocument;
XmlDocument missionsDocument;
XmlDocument creditsDocument;
XmlDocument achievementsDocument;
XmlDocument achievementDefinitionsDocument;
XmlDocument categoriesDocument;
XmlDocument editorTemplatesDocument;
XmlDocument editorTutorialsDocument;
XmlDocument editorObjectGroupsDocument;

// Its first child element stands in for unknown obstacle ids in obstacleNode(). load() neither
// sets nor clears it, so a pointer into one of these documents has to be set again after each
// load.
XmlNode* obstacleDefinitionsRoot = nullptr;

// Gives one entry per element under the root, in document order, with an empty text for an element
// without an "id". The length therefore equals achievementDefinitionCount(); without a root the
// list is empty and the count 0.
std::vector<std::string> achievementDefinitionIds() {
    std::vector<std::string> ids;
    const XmlNode* root = rootElement(&achievementDefinitionsDocument);
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element)
            ids.emplace_back(xmlTextAttributeOr(node, "id", ""));
    }
    return ids;
}

int32_t achievementDefinitionCount() {
    int32_t count = 0;
    const XmlNode* root = rootElement(&achievementDefinitionsDocument);
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling())
        count += node->type() == rapidxml::node_element ? 1 : 0;
    return count;
}

namespace {

GameData* s_instance = nullptr;
GameData::ItemDefinitionsLoader s_itemLoader;

// The texts the documents were parsed from, in place: they live as long as the documents.
std::vector<std::unique_ptr<char[]>>& documentTexts() {
    static std::vector<std::unique_ptr<char[]>> texts;
    return texts;
}

// load() and resetGameData() clear exactly these. A document left out would keep nodes that point
// into text already freed by documentTexts().clear().
XmlDocument* const kAllDocuments[] = {&obstaclesDocument,
                                      &gameplayDocument,
                                      &particleEffectsDocument,
                                      &soundsDocument,
                                      &backgroundDocument,
                                      &::avatarsDocument,
                                      &objectPropertiesDocument,
                                      &levelsDocument,
                                      &levelPacksDocument,
                                      &toolsDocument,
                                      &eyesDocument,
                                      &tipsDocument,
                                      &missionsDocument,
                                      &creditsDocument,
                                      &achievementsDocument,
                                      &achievementDefinitionsDocument,
                                      &categoriesDocument,
                                      &editorTemplatesDocument,
                                      &editorTutorialsDocument,
                                      &editorObjectGroupsDocument};

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The text after a UTF-8 byte-order mark, or the whole text.
char* skipByteOrderMark(char* text, size_t size) {
    return size >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0 ? text + 3 : text;
}

// An element's "id"; -1 when absent, 0 when empty.
int32_t elementId(const XmlNode* element) {
    return xmlIntAttribute(element, "id", -1);
}

// Files every key of the elements under `parent` by "id"; the later of two equal ids wins.
void fillById(std::map<int32_t, XmlNode*>& map, const XmlNode* parent, const char* duplicateMessage) {
    for (XmlNode* element = firstChildElement(parent); element; element = nextSiblingElement(element)) {
        int32_t id = elementId(element);
        if (id < 0)
            continue;
        if (map.count(id))
            engine::engineLog(duplicateMessage, id);
        map[id] = element;
    }
}

} // namespace

void GameData::setItemDefinitionsLoader(ItemDefinitionsLoader loader) {
    s_itemLoader = std::move(loader);
}

GameData* GameData::instance() {
    if (!s_instance)
        s_instance = new GameData();
    return s_instance;
}

void GameData::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
    ++s_definitionsGeneration;
}

bool GameData::fail(const std::string& message) {
    m_loadError = message;
    // The message goes through "%s" because it can contain parser text, in which a percent sign
    // would otherwise be taken as a format.
    engine::engineLog("%s", message.c_str());
    return false;
}

// Reads and parses one file and returns false only for a required one. An optional file that
// cannot be read passes silently, and a malformed one is logged and passes, so true does not mean
// that the document has content.
bool GameData::loadFile(const char* name, XmlDocument& document, bool required) {
    size_t size = 0;
    std::unique_ptr<char[]> text(readWholeFile(name, &size));
    if (!text) {
        if (required)
            return fail(std::string("The data file \"") + name + "\" could not be read.");
        return true;
    }
    std::string error;
    if (!parseXmlText(document, skipByteOrderMark(text.get(), size), &error)) {
        std::string message =
            std::string("The data file \"") + name + "\" is not well-formed XML (" + error + ").";
        if (required)
            return fail(message);
        engine::engineLog("%s", message.c_str());
        return true;
    }
    if (required && !rootElement(&document))
        return fail(std::string("The data file \"") + name + "\" has no root element.");
    // The document's nodes point into this buffer, so it has to outlive this call. Moving the
    // unique_ptr hands over ownership without moving the characters, so those pointers stay valid.
    documentTexts().push_back(std::move(text));
    return true;
}

bool GameData::loadItemDefinitions() {
    const char* name = "Items.json";
    size_t size = 0;
    std::unique_ptr<char[]> text(readWholeFile(name, &size));
    if (!text)
        return fail(std::string("The data file \"") + name + "\" could not be read.");
    bool read;
    // With a loader installed, its false is reported as malformed JSON whatever the cause. Without
    // one the text is only parsed to check its syntax, and the result is dropped.
    if (s_itemLoader) {
        read = s_itemLoader(text.get(), size);
    } else {
        Json::Value root;
        read = platform::parseJsonText(text.get(), text.get() + size, root);
    }
    if (!read)
        return fail(std::string("The data file \"") + name + "\" is not well-formed JSON.");
    return true;
}

// Returns false at the first required file that fails, with the reason in m_loadError. The maps
// are filled only after all files are read, so a failed load leaves them empty, although earlier
// documents stay parsed and the player constants may already be new.
bool GameData::load() {
    m_loadError.clear();
    // Documents go before their texts, and the maps are emptied as well because the nodes they
    // point to die here.
    for (XmlDocument* document : kAllDocuments)
        document->clear();
    documentTexts().clear();
    obstacleDefinitions.clear();
    backgroundDefinitions.clear();
    emitterDefinitions.clear();
    propertyDefinitions.clear();
    propertyOrder.clear();
    // Raised before any file is read, so that a failed load also marks kept data as stale.
    ++s_definitionsGeneration;

    if (!loadFile("obstacles.xml", obstaclesDocument, true) || !loadItemDefinitions() ||
        !loadFile("gameplay.xml", gameplayDocument, true))
        return false;
    readPlayerConstants();
    struct File {
        const char* name;
        XmlDocument* document;
        bool required;
    };
    const File files[] = {
        {"particle_effects.xml", &particleEffectsDocument, true},
        {"sounds.xml", &soundsDocument, true},
        {"background.xml", &backgroundDocument, true},
        {"avatars.xml", &::avatarsDocument, true},
        {"object_properties.xml", &objectPropertiesDocument, true},
        {"levels_consoles.xml", &levelsDocument, true},
        {"levelpacks.xml", &levelPacksDocument, true},
        {"tools.xml", &toolsDocument, true},
        {"eyes.xml", &eyesDocument, true},
        {"tips.xml", &tipsDocument, true},
        {"missions.xml", &missionsDocument, true},
        {"credits.xml", &creditsDocument, true},
        {"achievements_level_world_only.xml", &achievementsDocument, true},
        {"achievements.xml", &achievementDefinitionsDocument, false},
        {"categories.xml", &categoriesDocument, false},
        {"editor_templates.xml", &editorTemplatesDocument, false},
        {"editor_tutorials.xml", &editorTutorialsDocument, false},
        {"editor_objectgroups.xml", &editorObjectGroupsDocument, false},
    };
    for (const File& file : files)
        if (!loadFile(file.name, *file.document, file.required))
            return false;

    fillBackgroundDefinitions();
    fillObstacleDefinitions();
    fillById(emitterDefinitions, firstChildElement(rootElement(&particleEffectsDocument), "background"),
             "!!!!! DUPLICATE EMITTER ID FOUND: %d !!!!!\n");
    fillPropertyDefinitions();
    readMultiplayerColors();

    playVolume = 1.0f;
    pitch = 0.0f;
    playPaused = false;
    timeScapePaused = false;
    fadeFactor = 1.0f;
    fadingOut = false;
    return true;
}

void GameData::readPlayerConstants() {
    const XmlNode* player = firstChildElement(rootElement(&gameplayDocument), "player");
    struct Constant {
        const char* name;
        float* value;
        bool atLeastZero;
    };
    // Only the damping values have to be zero or more: a linearDamping of -0.5 is logged and
    // becomes 0, while a gravity of -9.8 is kept.
    const Constant constants[] = {{"gravity", &playerGravity, false},
                                  {"linearDamping", &playerLinearDamping, true},
                                  {"angularDamping", &playerAngularDamping, true},
                                  {"upForce", &playerUpForce, false}};
    for (const Constant& constant : constants) {
        if (!xmlTextAttribute(player, constant.name))
            engine::engineLog("gameplay.xml: the player has no \"%s\"; it is 0.", constant.name);
        const float value = xmlFloatAttribute(player, constant.name, 0.0f);
        // A value the physics cannot take is refused here, before any body is made from it.
        if (!std::isfinite(value) || (constant.atLeastZero && value < 0.0f)) {
            engine::engineLog("gameplay.xml: the player's \"%s\" of %g cannot be used; it is 0.",
                              constant.name, static_cast<double>(value));
            *constant.value = 0.0f;
            continue;
        }
        *constant.value = value;
    }
}

void GameData::fillObstacleDefinitions() {
    fillById(obstacleDefinitions, firstChildElement(rootElement(&obstaclesDocument), "rest"),
             "!!!!! DUPLICATE OBSTACLE ID FOUND: %d !!!!!\n");
}

void GameData::fillBackgroundDefinitions() {
    int64_t position = 0;
    for (XmlNode* theme = firstChildElement(rootElement(&backgroundDocument)); theme;
         theme = nextSiblingElement(theme), ++position) {
        for (XmlNode* layer = firstChildElement(firstChildElement(theme, "layers")); layer;
             layer = nextSiblingElement(layer)) {
            for (XmlNode* graphic = firstChildElement(firstChildElement(layer, "graphics")); graphic;
                 graphic = nextSiblingElement(graphic)) {
                int32_t id = elementId(graphic);
                if (id < 0)
                    continue;
                // The key joins the theme's position in the file, not its "id", with the graphic's
                // id: theme 2 and graphic 37 give 200037. Ids have to stay below 100000, or they
                // run into the next theme's keys. The 64-bit sum lets the test below catch keys
                // too large for the map, such as those of position 21475, which start at
                // 2147500000.
                int64_t key = position * 100000 + id;
                if (key > INT32_MAX) {
                    engine::engineLog("background.xml: graphic %d of theme %lld has no usable key.", id,
                                      static_cast<long long>(position));
                    continue;
                }
                if (backgroundDefinitions.count(static_cast<int32_t>(key)))
                    engine::engineLog("!!!!! DUPLICATE BACKGROUND ID FOUND: %d !!!!!\n",
                                      static_cast<int32_t>(key));
                backgroundDefinitions[static_cast<int32_t>(key)] = graphic;
            }
        }
    }
}

void GameData::fillPropertyDefinitions() {
    int32_t position = 0;
    for (XmlNode* category = firstChildElement(rootElement(&objectPropertiesDocument)); category;
         category = nextSiblingElement(category)) {
        // The position runs on across categories and also advances past a property without an id,
        // since continue still reaches the loop's increment. Properties with ids 5, none and 8 get
        // positions 0 and 2 for the two that are filed, so propertyOrder gives an order but may
        // have gaps.
        for (XmlNode* property = firstChildElement(category); property;
             property = nextSiblingElement(property), ++position) {
            int32_t id = elementId(property);
            if (id < 0)
                continue;
            if (propertyDefinitions.count(id))
                engine::engineLog("!!!!! DUPLICATE PROPERTY ID FOUND: %d !!!!!\n", id);
            propertyDefinitions[id] = property;
            propertyOrder[id] = position;
        }
    }
}

void GameData::readMultiplayerColors() {
    // Cleared first so that slots beyond the listed colours do not keep values from an earlier
    // load.
    multiplayerColors = {};
    size_t slot = 0;
    for (XmlNode* color =
             firstChildElement(firstChildElement(rootElement(&gameplayDocument), "mp_ui_colors"));
         color; color = nextSiblingElement(color)) {
        if (slot == multiplayerColors.size()) {
            engine::engineLog(
                "gameplay.xml: \"mp_ui_colors\" has more than %zu colours; the others are left out.",
                multiplayerColors.size());
            break;
        }
        multiplayerColors[slot++] = xmlColorAttributes(color);
    }
}

// Uses the key of fillBackgroundDefinitions(), so it wants the theme's position counted from 0 and
// not the id that findTheme() takes. Computing in 64 bits turns an out-of-range pair into null
// instead of a wrapped key that might hit another graphic.
XmlNode* GameData::findBackground(int32_t themePosition, int32_t graphicId) const {
    int64_t key = static_cast<int64_t>(themePosition) * 100000 + graphicId;
    if (key < INT32_MIN || key > INT32_MAX)
        return nullptr;
    auto found = backgroundDefinitions.find(static_cast<int32_t>(key));
    return found == backgroundDefinitions.end() ? nullptr : found->second;
}

// Walks the themes in file order and returns the first match. A theme without an "id" counts as 0
// and can be found by it.
XmlNode* GameData::findTheme(int32_t themeId) const {
    for (XmlNode* theme = firstChildElement(rootElement(&backgroundDocument)); theme;
         theme = nextSiblingElement(theme))
        if (xmlIntAttribute(theme, "id", 0) == themeId)
            return theme;
    return nullptr;
}

XmlDocument& GameData::avatarsDocument() const {
    // Inside the class the bare name means this method, hence the leading colons.
    return ::avatarsDocument;
}

XmlNode* GameData::obstacleNode(int32_t obstacleId) const {
    auto found = obstacleDefinitions.find(obstacleId);
    // An entry whose pointer is null is treated like a missing id. The result can still be null
    // when there is no fallback, so callers have to check it.
    if (found != obstacleDefinitions.end() && found->second)
        return found->second;
    XmlNode* fallback = firstChildElement(obstacleDefinitionsRoot);
    if (!fallback)
        engine::engineLog("There is no obstacle definition for id %d, nor one to stand in for it.",
                          obstacleId);
    return fallback;
}

void checkEdgeIds() {
    std::set<int32_t> seen;
    for (XmlNode* edge = firstChildElement(firstChildElement(rootElement(&obstaclesDocument), "edges")); edge;
         edge = nextSiblingElement(edge)) {
        // An edge without an id counts as 0, so two such edges are reported as duplicates. The
        // check only logs and changes no definition.
        int32_t id = xmlIntAttribute(edge, "id", 0);
        if (seen.count(id))
            engine::engineLog("!!!!! DUPLICATE EDGE ID FOUND: %d !!!!!\n", id);
        seen.insert(id);
    }
}

uint64_t definitionsGeneration() {
    return s_definitionsGeneration;
}

void noteDefinitionsChanged() {
    ++s_definitionsGeneration;
}

void resetGameData() {
    // The instance goes first, while the nodes its maps point to still exist; documents and texts
    // follow in the same order as in load().
    GameData::destroyInstance();
    ++s_definitionsGeneration;
    for (XmlDocument* document : kAllDocuments)
        document->clear();
    documentTexts().clear();
    obstacleDefinitionsRoot = nullptr;
    s_itemLoader = nullptr;
}
