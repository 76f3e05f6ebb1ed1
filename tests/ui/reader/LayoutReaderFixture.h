#pragma once

#include "tests/support/SceneTestSupport.h"
#include "tests/support/TempTree.h"
#include "tests/ui/reader/LayoutDocuments.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutMemberAssigner.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineManager.h"

#include <filesystem>
#include <map>
#include <string>

// An owner that resolves "onPress:" (menu items) and "onBeat:" and "onIntroBeat:" (timeline
// callbacks), takes every member node, and notes what reaches it.
class RecordingOwner : public engine::Object,
                       public engine::ui::LayoutSelectorResolver,
                       public engine::ui::LayoutMemberAssigner {
public:
    explicit RecordingOwner(Log* log) : log(log) {}

    engine::MenuSelector resolveMenuItemSelector(engine::Object*, const std::string& name) override {
        return name == "onPress:" ? static_cast<engine::MenuSelector>(&RecordingOwner::onPress) : nullptr;
    }
    engine::CallFuncNSelector resolveCallFuncSelector(engine::Object*, const std::string& name) override {
        return name == "onBeat:" || name == "onIntroBeat:"
                   ? static_cast<engine::CallFuncNSelector>(&RecordingOwner::onBeat)
                   : nullptr;
    }
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    bool assignMember(engine::Object*, const std::string& name, engine::Node* node) override {
        members[name] = node;
        return true;
    }

    void onPress(engine::Object*) { log->push_back("pressed"); }
    void onBeat(engine::Node* node) { beats.push_back(node); }

    Log* log;
    std::map<std::string, engine::Node*> members;
    std::vector<engine::Node*> beats;
};

// Reads layout documents with the shared registry, in a temporary data folder that is the only
// search path; engine log lines are kept in `logged`. Every cache the reader fills is emptied
// afterwards.
class LayoutReaderTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths({tree.root});
        engine::setEngineLogSink([this](const char* line) { logged.emplace_back(line); });
        owner = new RecordingOwner(&log);
        engine::ui::LayoutReader::resolutionScale = 2.0f;
    }
    void TearDown() override {
        // Trees that never entered a scene keep their timeline actions (and so themselves) in the
        // action manager until it lets them go.
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        owner->release();
        engine::setEngineLogSink(nullptr);
        engine::ui::clearLayoutFileCache();
        engine::ui::LayoutReader::resolutionScale = 1.0f;
        SceneGraphTest::TearDown();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }

    // A new reader of the shared registry, released with the test's autorelease pool.
    static engine::ui::LayoutReader* newReader() {
        auto* reader = new engine::ui::LayoutReader(engine::ui::LayoutLoaderRegistry::shared());
        reader->autorelease();
        return reader;
    }

    engine::Node* read(const engine::ui::LayoutDocument& document, engine::Size size = {1136, 640}) {
        const std::vector<unsigned char> bytes = engine::ui::writeLayoutDocument(document);
        EXPECT_FALSE(bytes.empty());
        return newReader()->readDocument(bytes, owner, size);
    }

    void writeDocument(const std::string& name, const engine::ui::LayoutDocument& document) {
        const std::vector<unsigned char> bytes = engine::ui::writeLayoutDocument(document);
        tree.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The sheet of the fixtures (frame "gem.png") copied into the data folder as "ui/sheet.plist".
    void copySheet() {
        tree.makeFolder("ui");
        for (const char* file : {"sheet.plist", "sheet.png"})
            std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/sheets/folder/" + file,
                                       tree.path(std::string("ui/") + file));
    }

    bool logContains(const std::string& text) const {
        for (const std::string& line : logged)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    static engine::ui::LayoutTimelineManager* managerOf(engine::Node* node) {
        return dynamic_cast<engine::ui::LayoutTimelineManager*>(node->getUserObject());
    }

    static engine::Node* child(engine::Node* node, uint32_t index) {
        return static_cast<engine::Node*>(node->getChildren()->objectAtIndex(index));
    }

    // Runs the tree in a scene for `seconds` in frames of 10 ms.
    engine::Scene* scene = nullptr;
    void show(engine::Node* root) {
        scene = engine::Scene::create();
        scene->addChild(root);
        director()->runWithScene(scene);
        frame(0.0f);
    }
    void advance(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i)
            frame(0.01f);
    }

    TempTree tree;
    Log logged;
    RecordingOwner* owner = nullptr;
};
