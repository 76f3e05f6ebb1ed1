#pragma once

#include "tests/support/TempTree.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"

#include <gtest/gtest.h>

// A test of the file layer with a temporary tree to put files in. Afterwards the FileUtils
// instance (with its search paths and caches) and the autorelease pools are gone again.
class FileTreeTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }
    engine::FileUtils* files = engine::FileUtils::instance();
    TempTree tree;
};
