/*
 * Hands level bytes to the reader that fits them and lays out the ground scenery and the two edge
 * rows of a level. Bytes that start with a LevelFile head go to LevelFile, others to loadLegacy,
 * with the loading flag raised meanwhile. Both layouts ask an installed maker for a piece, add it
 * to the world and step on by the width it reports; without a maker they lay nothing. loadTheme
 * also sets the extents that generateEdges covers, so it has to run first.
 */
#include "game/world/core/LevelContainer.h"

#include "engine/core/base/EngineLog.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"

#include <cstring>

namespace {

// Built on first use, so a maker can be installed during static initialisation, whatever the order
// of the source files.
LevelContainer::EdgePieceMaker& edgePieceMaker() {
    static LevelContainer::EdgePieceMaker maker;
    return maker;
}

LevelContainer::SceneryPieceMaker& sceneryPieceMaker() {
    static LevelContainer::SceneryPieceMaker maker;
    return maker;
}

// Clears the loading flag on every way out.
struct LoadingScope {
    explicit LoadingScope(bool& flag) : flag(flag) { flag = true; }
    // Ends at false, not at the former value, so two of these must not nest on one flag.
    ~LoadingScope() { flag = false; }
    bool& flag;
};

XmlNode* childElementAt(XmlNode* parent, int32_t position) {
    if (!parent || position < 0) {
        return nullptr;
    }
    XmlNode* child = parent->first_node();
    for (; child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element) {
            continue;
        }
        // Text and comment nodes use up no position: for text, A, comment, B, position 1 is
        // counted down at A and matches B.
        if (position-- == 0) {
            return child;
        }
    }
    return nullptr;
}

XmlNode* lastChildElement(XmlNode* parent) {
    XmlNode* last = nullptr;
    for (XmlNode* child = parent ? parent->first_node() : nullptr; child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            last = child;
        }
    }
    return last;
}

XmlNode* firstChildElement(XmlNode* parent) {
    for (XmlNode* child = parent ? parent->first_node() : nullptr; child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

void LevelContainer::setEdgePieceMaker(EdgePieceMaker maker) {
    edgePieceMaker() = std::move(maker);
}

void LevelContainer::setSceneryPieceMaker(SceneryPieceMaker maker) {
    sceneryPieceMaker() = std::move(maker);
}

LevelContainer::LevelContainer(World* world)
    : world(world), randomGenerator(static_cast<uint32_t>(World::nowMs())) {}

int32_t LevelContainer::load(ByteBuffer& bytes, bool validateOnly, LevelFile::End end) {
    LoadingScope scope(loading);
    if (bytes.size() == 0) {
        return 1;
    }
    // The check leaves the cursor at 0, so loadLegacy starts at the first byte.
    if (LevelFile::isLevelData(bytes)) {
        if (validateOnly) {
            return 0;
        }
        return world ? LevelFile::load(*world, bytes, end) : 1;
    }
    return loadLegacy(bytes, validateOnly);
}

int32_t LevelContainer::loadTemplateKeepingScenery(ByteBuffer bytes) {
    LoadingScope scope(loading);
    if (!world || bytes.size() == 0 || !LevelFile::isLevelData(bytes)) {
        return 1;
    }
    // A damaged or too new template is a failure too (what it added before the damage stays).
    return LevelFile::loadForegroundTemplate(*world, bytes) == 0 ? 0 : 1;
}

void LevelContainer::loadTheme(TimeOfDay timeOfDay) {
    if (world) {
        world->applyBackgroundTheme(numberOf(timeOfDay));
    }
    startExtent = -50.0f;
    endExtent = 1150.0f;
    const SceneryPieceMaker& maker = sceneryPieceMaker();
    // Themes are found by position, so their elements have to stand in the order of the TimeOfDay
    // numbers.
    XmlNode* theme = childElementAt(backgroundDocument.first_node(), numberOf(timeOfDay));
    XmlNode* layers = theme ? theme->first_node("layers") : nullptr;
    XmlNode* ground = lastChildElement(layers);
    if (!maker || !ground || !world) {
        return;
    }
    // The ground graphics lie in layer 10, laid out in that layer's own units: the extents are
    // scaled by its parallax factor.
    float x = startExtent * world->layerRecord(10).factor.x;
    bool lastPass = false;
    while (true) {
        const float passStart = x;
        for (XmlNode* child = ground->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element || std::strcmp(child->name(), "graphics") != 0) {
                continue;
            }
            XmlNode* definition = firstChildElement(child);
            if (!definition) {
                continue;
            }
            float width = 0.0f;
            q::GameObject* piece = maker(*world, definition, x, width);
            if (!piece) {
                continue;
            }
            if (timeOfDay >= TimeOfDay::Dusk) {
                piece->toggleMirror();
            }
            // The false keeps theme scenery from being filed among the level's objects (`listed`
            // in generateEdgeRows).
            world->addObject(piece, false, true);
            x += width;
        }
        if (lastPass) {
            return;
        }
        if (!(x > passStart)) {
            // A ground layer whose graphics have no width would be laid out for ever.
            engine::engineLog(
                "LevelContainer: the ground of theme %d does not advance; its scenery stops at x %.2f",
                numberOf(timeOfDay), x);
            return;
        }
        // One whole pass follows the one that crosses the end. At factor 1 and 300 per pass, x
        // goes 250, 550, 850, 1150, 1450; 1450 is past 1150, so a sixth pass ends at 1750.
        if (x > endExtent * world->layerRecord(10).factor.x) {
            lastPass = true;
        }
    }
}

void LevelContainer::generateEdges() {
    generateEdgeRows(true, false);
}

void LevelContainer::generateEdgeRows(bool reseed, bool listed) {
    const EdgePieceMaker& maker = edgePieceMaker();
    if (!maker || !world) {
        return;
    }
    if (reseed) {
        // A maker that draws from this generator gives the same rows each time.
        world->m_random.seed(1000);
    }
    for (int32_t row = 0; row < 2; ++row) {
        float x = startExtent;
        bool passedEnd = false;
        while (true) {
            float width = 0.0f;
            q::GameObject* piece = maker(*world, x, row, width);
            if (!piece) {
                break;
            }
            world->addObject(piece, listed, true);
            // Written as a negation so that a NaN width stops the row too.
            if (!(width > 0.0f)) {
                engine::engineLog(
                    "LevelContainer: an edge piece of row %d at x %.2f has no width; the row stops there",
                    row, x);
                break;
            }
            x += width;
            // One piece is laid beyond the one that crosses the end. With widths of 400, pieces
            // stand at -50, 350, 750, 1150 and 1550: the fourth takes x past 1150, the fifth is
            // the extra one.
            if (passedEnd) {
                break;
            }
            if (x > endExtent) {
                passedEnd = true;
            }
        }
    }
}
