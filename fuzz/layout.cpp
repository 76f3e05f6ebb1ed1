// The layout reader on arbitrary bytes as the game meets a layout: the format decoder, its JSON
// description (a decoded document must encode again, and its dump must compile to the same bytes),
// then the whole reader with every loader the game registers (the scene graph's, buttons,
// nine-slices, scroll views and fields), in a copy of the sample data folder so that sprite sheets,
// fonts and the embedded documents named inside resolve. The tree built is put on a running scene and
// each of its timelines runs for a few frames of the engine's own clock (fixed frame times, no wall
// time), with GL as the no-op table.
#include "FuzzScene.h"
#include "FuzzTempFolder.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "tools/ccbi/LayoutJson.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutTimelineManager.h"
#include "ui/screens/ToolkitLayouts.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFramesPerTimeline = 4;
constexpr size_t kMostTimelines = 8;

void frame(float dt) {
    FuzzScene::frame(dt);
}

// The sample data folder copied into the fuzzing process's own folder; an empty folder when the
// sample data was not built.
std::string copyOfSampleData() {
    const std::filesystem::path copy = FuzzTempFolder::path() / "Resources";
    std::error_code ignored;
    std::filesystem::create_directories(copy, ignored);
#ifdef QUILLOW_SAMPLE_DATA
    std::filesystem::copy(
        QUILLOW_SAMPLE_DATA, copy,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ignored);
#endif
    return copy.string() + "/";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzScene::start();
    engine::FileUtils::instance()->setSearchPaths({copyOfSampleData()});
    engine::ui::registerToolkitLoaders(engine::ui::LayoutLoaderRegistry::shared());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const unsigned char> bytes(data, size);
    engine::ui::LayoutReadResult result = engine::ui::readLayoutDocument(bytes);
    if (result.document) {
        // What was read is written again, and that reads back to the same bytes; so does its dump.
        const std::vector<unsigned char> written = engine::ui::writeLayoutDocument(*result.document);
        engine::ui::LayoutReadResult again = engine::ui::readLayoutDocument(written);
        if (!again.document || engine::ui::writeLayoutDocument(*again.document) != written)
            __builtin_trap();
        std::string error;
        std::optional<engine::ui::LayoutDocument> compiled =
            tools::layoutFromJson(tools::layoutToJson(*result.document), error);
        if (!compiled || engine::ui::writeLayoutDocument(*compiled) != written)
            __builtin_trap();
    }

    engine::ui::LayoutReader::resolutionScale = 2.0f;
    auto* reader = new engine::ui::LayoutReader(engine::ui::LayoutLoaderRegistry::shared());
    engine::Node* root = reader->readDocument(bytes, nullptr, engine::Size(1136, 640));
    reader->release();
    engine::Scene* scene = FuzzScene::scene();
    if (root && scene) {
        scene->addChild(root);
        frame(kFrame);
        if (auto* manager = dynamic_cast<engine::ui::LayoutTimelineManager*>(root->getUserObject())) {
            std::vector<int32_t> ids;
            for (const engine::ui::LayoutTimeline& timeline : manager->timelines())
                if (ids.size() < kMostTimelines)
                    ids.push_back(timeline.id);
            for (int32_t id : ids) {
                manager->runTimeline(id, 0.0f);
                for (int i = 0; i < kFramesPerTimeline; ++i)
                    frame(kFrame);
            }
        }
        root->removeFromParent();
    }
    if (engine::ActionManager* actions = engine::engineActionManager())
        actions->removeAllActions();
    frame(0.0f);
    engine::ui::clearLayoutFileCache();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::PoolManager::instance()->pop();
    return 0;
}
