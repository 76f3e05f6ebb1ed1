// Loading a typical screen's layout document: 200 nodes (groups of a container, a colour layer,
// sprites and a menu with image items, with positions, sizes, scales, rotations, colours and tags)
// and 3 timelines whose tracks animate 30 of them, read from the layout file cache. Two ways over
// the same bytes: decoding the document alone through the byte cursor (decode), and the whole
// reader building the node tree, the timeline manager and the auto-play timeline's actions (load).
// The ratio load / decode is the cost of the engine objects over the format. GL is the no-op table
// and no director runs, so the timeline's actions are built but not stepped.

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Node.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

LayoutPropertyRecord property(uint32_t type, const char* name, LayoutValue value) {
    return LayoutPropertyRecord{type, name, 0, std::move(value)};
}

LayoutNodeRecord leaf(const char* className, int index, bool animated) {
    LayoutNodeRecord node;
    node.className = className;
    const float f = static_cast<float>(index);
    node.properties = {
        property(kLayoutPosition, "position", {{10.0f + f, 20.0f + f * 0.5f}, {index % 2 ? 0 : 4}, {}}),
        property(kLayoutPoint, "anchorPoint", {{0.5f, 0.5f}, {}, {}}),
        property(kLayoutScaleLock, "scale", {{1.0f, 1.25f}, {1}, {}}),
        property(kLayoutDegrees, "rotation", {{f * 3.0f}, {}, {}}),
        property(kLayoutInteger, "tag", {{}, {index}, {}}),
        property(kLayoutCheck, "visible", {{}, {1}, {}}),
    };
    if (std::string(className) == "CCSprite" || std::string(className) == "CCLayerColor") {
        node.properties.push_back(property(kLayoutByte, "opacity", {{}, {200}, {}}));
        node.properties.push_back(property(kLayoutColor3, "color", {{}, {250, 240, 230}, {}}));
    }
    if (animated) {
        for (uint32_t id = 0; id < 3; ++id) {
            LayoutNodeTimelineRecord timeline{id, {}};
            timeline.tracks.push_back(
                {"position",
                 kLayoutPosition,
                 {{0.0f, 1, 0.0f, {{0, 0}, {}, {}}}, {1.0f, 3, 2.0f, {{50, 50}, {}, {}}}}});
            timeline.tracks.push_back({"rotation",
                                       kLayoutDegrees,
                                       {{0.0f, 1, 0.0f, {{0}, {}, {}}}, {2.0f, 1, 0.0f, {{360}, {}, {}}}}});
            timeline.tracks.push_back(
                {"opacity", kLayoutByte, {{0.0f, 1, 0.0f, {{}, {0}, {}}}, {0.5f, 1, 0.0f, {{}, {255}, {}}}}});
            node.timelines.push_back(timeline);
        }
    }
    return node;
}

// 1 root + 33 groups of 6 (a container with a sprite, a colour layer, a menu with two items) + 1.
std::vector<unsigned char> screenDocument() {
    LayoutDocument document;
    for (uint32_t id = 0; id < 3; ++id)
        document.timelines.push_back(
            {2.0f, "timeline" + std::to_string(id), id, id == 2 ? -1 : int32_t(id + 1), {}, {}});
    document.autoPlayId = 0;
    document.root = leaf("CCLayer", 0, false);
    int index = 1;
    for (int group = 0; group < 33; ++group) {
        LayoutNodeRecord container = leaf("CCNode", index++, false);
        container.children.push_back(leaf("CCSprite", index++, group < 30));
        container.children.push_back(leaf("CCLayerColor", index++, false));
        LayoutNodeRecord menu = leaf("CCMenu", index++, false);
        menu.children.push_back(leaf("CCMenuItemImage", index++, false));
        menu.children.push_back(leaf("CCMenuItemImage", index++, false));
        container.children.push_back(menu);
        document.root.children.push_back(container);
    }
    document.root.children.push_back(leaf("CCSprite", index++, false));
    return writeLayoutDocument(document);
}

// The document as a file in a folder of its own, preloaded into the layout file cache.
const std::vector<unsigned char>& preloaded() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made = screenDocument();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillow-layout-bench";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "screen.ccbi", std::ios::binary)
            .write(reinterpret_cast<const char*>(made.data()), static_cast<std::streamsize>(made.size()));
        FileUtils::instance()->setSearchPaths({folder.string() + "/"});
        preloadLayoutFile("screen");
        return made;
    }();
    return bytes;
}

void decode(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = preloaded();
    for (auto _ : state) {
        LayoutReadResult result = readLayoutDocument(bytes);
        benchmark::DoNotOptimize(result.document);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void load(benchmark::State& state) {
    preloaded();
    LayoutReader::resolutionScale = 2.0f;
    for (auto _ : state) {
        auto* reader = new LayoutReader(LayoutLoaderRegistry::shared());
        Node* root = reader->readFile("screen", nullptr, Size(1136, 640));
        benchmark::DoNotOptimize(root);
        reader->release();
        PoolManager::instance()->pop();
    }
    state.counters["disk_reads"] = static_cast<double>(layoutFileDiskReads());
}

BENCHMARK(decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(load)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
