#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelFile.h"
#include "services/bytes/RandomGenerator.h"

#include <cstdint>
#include <functional>
#include <string>

class ByteBuffer;
class World;

namespace q {
class GameObject;
}

namespace rapidxml {
template <class Ch> class xml_node;
}

// The world's companion for the level as a whole: its name and number, the extent the ground edges
// cover, the theme scenery and the ground edge rows, and the one entry point that parses level
// bytes into the world.
class LevelContainer {
public:
    // Makes one piece of an edge row at x (metres; row 0 bottom, 1 top), not yet added to the world,
    // and gives its width in metres. Installed by the edge class; without one no edges are made.
    using EdgePieceMaker = std::function<q::GameObject*(World& world, float x, int32_t row, float& width)>;
    // Makes one ground scenery graphic of a theme from its definition element at (x, -1), not yet
    // added, and gives its width in metres. Installed by the scenery class.
    using SceneryPieceMaker = std::function<q::GameObject*(World& world, rapidxml::xml_node<char>* definition,
                                                           float x, float& width)>;
    static void setEdgePieceMaker(EdgePieceMaker maker);
    static void setSceneryPieceMaker(SceneryPieceMaker maker);

    explicit LevelContainer(World* world);

    // 0 read, 1 damaged (an empty buffer too), 2 too new. validateOnly answers 0 for level data
    // without touching the world. The editor reads its own files with the end required
    // (LevelFile::End).
    int32_t load(ByteBuffer& bytes, bool validateOnly, LevelFile::End end = LevelFile::End::mayBeMissing);
    // The editor's foreground template: the playing objects of the bytes join the world, which
    // keeps its scenery, backgrounds and edges. 0 when the bytes were level data and were read, 1
    // otherwise: nothing is read from bytes that are not level data, and a damaged template keeps
    // what it added before the damage.
    int32_t loadTemplateKeepingScenery(ByteBuffer bytes);
    // Empties the world and builds a fresh level of the time of day (0 dawn to 3 night): the theme
    // scenery, the ground edges, two checkpoints, the end point and the borders, reset for the
    // editor's view. (Defined with the running simulation, whose reset it ends with.)
    void newLevel(TimeOfDay timeOfDay);
    void loadTheme(TimeOfDay timeOfDay);
    void generateEdges();
    std::string name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    World* world = nullptr;
    RandomGenerator randomGenerator;
    float startExtent = -50.0f;
    float endExtent = 1150.0f;
    int32_t levelNumber = 0;
    bool loading = false;
    // The level editor's record of the level: its id on the online level service (-1 while never
    // published) and the value kept beside it, its local slot (-1 while never saved) and short id,
    // whether test plays retake its thumbnail, and whether a template is being read into it.
    int32_t onlineLevelId = -1;
    int32_t onlineLevelValue = 0;
    int32_t slotNumber = -1;
    std::string shortId;
    bool autoThumbnails = false;
    bool loadingTemplate = false;
    std::string note;

    // The older format: a format byte, then chunks of a three-letter tag, a version character and an
    // int32 length, up to "END0". Read only.
    int32_t loadLegacy(ByteBuffer& bytes, bool validateOnly);
    // Version of a version character: "0"-"9" 0-9, "A"-"Z" 10-35, "a"-"z" 36-61.
    static int32_t legacyVersion(uint8_t character);

private:
    // Both ground edge rows; `reseed` restarts the world's generator at 1000 first, `listed` files
    // the pieces among the level's objects.
    void generateEdgeRows(bool reseed, bool listed);
    // One chunk's payload (ending at `end`): 0, an error result, or -1 for a tag not known here.
    int32_t readLegacyChunk(const char* tag, int32_t version, ByteBuffer& buffer, int32_t end,
                            q::ObjectTable& objects, q::ObjectSet& created);
    int32_t readLegacyObjects(int32_t version, ByteBuffer& buffer, q::ObjectTable& objects,
                              q::ObjectSet& created);
    int32_t readLegacyItems(int32_t version, ByteBuffer& buffer, q::ObjectTable& objects,
                            q::ObjectSet& created);
    int32_t readLegacySettings(int32_t version, ByteBuffer& buffer);

    std::string m_name = "MY LEVEL";
};
