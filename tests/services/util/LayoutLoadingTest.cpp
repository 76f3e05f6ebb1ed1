/*
 * Builds a two-node layout in memory, writes it to a temporary file, loads it by name and checks
 * the resulting positions. The loader depends on process-wide state: the FileUtils search path and
 * the window size hook must be set before the load, and both are reset at the end together with
 * the layout cache and the autorelease pools.
 */
#include "services/util/LayoutLoading.h"

#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Node.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutReader.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

TEST(LayoutLoadingTest, ReadsAtTheWindowSizeWithTwiceTheDeviceScale) {
    TempTree tree;
    FileUtils::instance()->setSearchPaths({tree.root});
    engineHooks().windowSize = [] { return Size(1136, 640); };

    // A root at 50 % of its container, and a child at (10, 10) times the resolution scale.
    LayoutDocument document;
    document.root.className = "CCNode";
    document.root.properties.push_back({kLayoutPosition, "position", 0, {{50, 50}, {4}, {}}});
    LayoutNodeRecord child;
    child.className = "CCNode";
    child.properties.push_back({kLayoutPosition, "position", 0, {{10, 10}, {5}, {}}});
    document.root.children.push_back(child);
    const std::vector<unsigned char> bytes = writeLayoutDocument(document);
    tree.write("screen.ccbi", std::string(bytes.begin(), bytes.end()));

    // The name is passed without the .ccbi ending that the file on disk has.
    Node* root = loadLayoutFile("screen", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(LayoutReader::resolutionScale, 2.0f);
    // Half of 1136 × 640 is (568, 320).
    EXPECT_TRUE(root->getPosition().equals(Point(568, 320)));
    auto* first = static_cast<Node*>(root->getChildren()->objectAtIndex(0));
    // The stored 10 times the scale of 2 gives 20 on each axis.
    EXPECT_TRUE(first->getPosition().equals(Point(20, 20)));
    EXPECT_EQ(loadLayoutFile("", nullptr), nullptr);

    clearLayoutFileCache();
    resetEngineHooks();
    FileUtils::purgeFileUtils();
    PoolManager::purge();
}

} // namespace
