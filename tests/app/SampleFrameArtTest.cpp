// The built sample data set draws what the level frame and the scenery ask for: a frame for every
// graphic of every theme of background.xml in the sheets its time of day loads, the exit pipe's
// images, the editor's handles, the end pipe's motes and the shapes they hang on.
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "services/gamedata/XmlElements.h"
#include "services/util/XmlAttributes.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kResources = QUILLOW_SAMPLE_RESOURCES;

// A definition file of the built data set, parsed; the text lives as long as the document.
struct Definitions {
    explicit Definitions(const std::string& name) {
        std::ifstream in(kResources + "/" + name, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const XmlNode* root() { return document.first_node(); }

    std::vector<char> text;
    rapidxml::xml_document<char> document;
};

// The "frames" of a sheet's property list, or of a body list's "bodies"; null when the file is not
// there.
engine::Dictionary* entriesOf(const std::string& path, const char* key) {
    engine::Dictionary* list = engine::Dictionary::createWithContentsOfFile(kResources + "/" + path);
    return list ? dynamic_cast<engine::Dictionary*>(list->objectForKey(key)) : nullptr;
}

// A sheet's frames as the game finds them: under the sheet's folder ("tod/day/" + "tree.png").
struct Sheet {
    std::string folder;
    engine::Dictionary* frames = nullptr;

    static Sheet at(const std::string& path) {
        const size_t cut = path.find_last_of('/');
        return Sheet{cut == std::string::npos ? std::string() : path.substr(0, cut + 1),
                     entriesOf(path, "frames")};
    }
    bool has(const std::string& name) const {
        return frames && name.compare(0, folder.size(), folder) == 0 &&
               frames->objectForKey(name.substr(folder.size())) != nullptr;
    }
};

class SampleFrameArtTest : public ::testing::Test {
protected:
    void TearDown() override { engine::PoolManager::purge(); }
};

TEST_F(SampleFrameArtTest, EveryThemeGraphicHasAFrameInTheSheetsOfItsTimeOfDay) {
    Definitions backgrounds("background.xml");
    ASSERT_NE(backgrounds.root(), nullptr);
    int themes = 0;
    for (const XmlNode* theme = firstChildElement(backgrounds.root()); theme;
         theme = nextSiblingElement(theme)) {
        if (std::string(theme->name()) != "theme") {
            continue;
        }
        ++themes;
        const std::string folder = xmlTextAttributeOr(theme, "folder", "");
        const XmlNode* layers = firstChildElement(theme, "layers");
        // Every frame of every sheet the time of day lists.
        std::vector<Sheet> sheets;
        for (const XmlNode* layer = firstChildElement(layers); layer; layer = nextSiblingElement(layer)) {
            for (const XmlNode* sheet = firstChildElement(firstChildElement(layer, "spritesheets")); sheet;
                 sheet = nextSiblingElement(sheet)) {
                const std::string own = xmlTextAttributeOr(sheet, "folder", "");
                const std::string path =
                    (own.empty() ? folder : own) + "/" + xmlTextAttributeOr(sheet, "name", "");
                sheets.push_back(Sheet::at(path));
                ASSERT_NE(sheets.back().frames, nullptr) << path;
            }
        }
        engine::Dictionary* shapes = entriesOf(
            "collisionmodels-" + std::string(xmlTextAttributeOr(theme, "name", "")) + ".plist", "bodies");
        ASSERT_NE(shapes, nullptr) << folder;
        for (const XmlNode* layer = firstChildElement(layers); layer; layer = nextSiblingElement(layer)) {
            for (const XmlNode* graphic = firstChildElement(firstChildElement(layer, "graphics")); graphic;
                 graphic = nextSiblingElement(graphic)) {
                const std::string file = xmlTextAttributeOr(graphic, "filename", "");
                const std::string frame =
                    std::string(xmlTextAttributeOr(graphic, "folder", folder.c_str())) + "/" + file;
                bool found = false;
                for (const Sheet& sheet : sheets) {
                    found |= sheet.has(frame);
                }
                EXPECT_TRUE(found) << frame;
                EXPECT_NE(shapes->objectForKey(file.substr(0, file.size() - 4)), nullptr) << frame;
            }
        }
    }
    EXPECT_EQ(themes, 4);
}

TEST_F(SampleFrameArtTest, TheLevelFrameHasItsImagesFramesAndShapes) {
    Definitions tools("tools.xml");
    const XmlNode* other = firstChildElement(tools.root(), "other");
    const XmlNode* endpoint = firstChildElement(other, "endpoint");
    ASSERT_NE(endpoint, nullptr);
    for (const char* image :
         {"obstacles/tube-tip.png", "obstacles/tube-mask.png", xmlTextAttributeOr(endpoint, "glowgfx", "-"),
          xmlTextAttributeOr(endpoint, "glowgfx2", "-")}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources + "/" + image)) << image;
    }
    for (const char* time : {"colordawn", "colorday", "colordusk", "colornight"}) {
        EXPECT_NE(firstChildElement(endpoint, time), nullptr) << time;
    }
    const XmlNode* groupIcon = firstChildElement(other, "group_icon");
    ASSERT_NE(groupIcon, nullptr);

    const Sheet editorFrames = Sheet::at("editor/usercontent.plist");
    engine::Dictionary* toolShapes = entriesOf("tools.plist", "bodies");
    engine::Dictionary* commonShapes = entriesOf("common.plist", "bodies");
    ASSERT_NE(editorFrames.frames, nullptr);
    ASSERT_NE(toolShapes, nullptr);
    ASSERT_NE(commonShapes, nullptr);
    std::vector<std::string> handles = {"editor-blackpoint",
                                        "editor-cp-start-2",
                                        "editor-cp-checkpoint-2",
                                        "editor-cp-end-2",
                                        "start-2",
                                        "start-3",
                                        "start-4"};
    for (const std::string& handle : handles) {
        EXPECT_TRUE(editorFrames.has("editor/" + handle + ".png")) << handle;
        EXPECT_NE(toolShapes->objectForKey(handle), nullptr) << handle;
    }
    EXPECT_TRUE(editorFrames.has(xmlTextAttributeOr(groupIcon, "gfx", "-")));
    EXPECT_NE(toolShapes->objectForKey(xmlTextAttributeOr(groupIcon, "collision", "-")), nullptr);
    EXPECT_NE(commonShapes->objectForKey("tube-tip"), nullptr);

    // The ground's edge pieces are drawn by weight and mirrored by chance.
    Definitions obstacles("obstacles.xml");
    int edges = 0;
    for (const XmlNode* edge = firstChildElement(firstChildElement(obstacles.root(), "edges")); edge;
         edge = nextSiblingElement(edge)) {
        ++edges;
        EXPECT_GT(xmlFloatAttribute(edge, "probability", 0.0f), 0.0f) << xmlTextAttributeOr(edge, "id", "");
        const float flip = xmlFloatAttribute(edge, "flipX", -1.0f);
        EXPECT_TRUE(flip > 0.0f && flip < 1.0f) << xmlTextAttributeOr(edge, "id", "");
    }
    EXPECT_GE(edges, 2);

    // The end pipe's stream and the placed effect every unknown id falls back to: custom systems
    // whose motes are frames of the effects' sheet under the effects folder.
    Definitions effects("particle_effects.xml");
    const std::string effectFolder = xmlTextAttributeOr(effects.root(), "folder", "");
    const Sheet motes = Sheet::at(effectFolder + "/" + xmlTextAttributeOr(effects.root(), "spritesheet", ""));
    ASSERT_NE(motes.frames, nullptr);
    const XmlNode* pipe = firstChildElement(firstChildElement(effects.root(), "end-pipe"));
    const XmlNode* fallback = nullptr;
    for (const XmlNode* emitter = firstChildElement(firstChildElement(effects.root(), "background")); emitter;
         emitter = nextSiblingElement(emitter)) {
        if (xmlIntAttribute(emitter, "id", -1) == 0) {
            fallback = emitter;
        }
    }
    for (const XmlNode* emitter : {pipe, fallback}) {
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(std::string(xmlTextAttributeOr(emitter, "filename", "")).rfind("custom-", 0), 0u);
        const std::string mote = effectFolder + "/" + xmlTextAttributeOr(emitter, "particlegfx", "");
        EXPECT_TRUE(motes.has(mote)) << mote;
    }
}

} // namespace
