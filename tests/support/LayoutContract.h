#pragma once

// Checks a layout document of the sample data against its contract: the nodes the screens find in
// it by tag path, each of the class the screen expects and, where the screen relies on it, of a
// given content size. Header only; the program links the layout reader and services_util.
//
//     LayoutContractFixture layouts;             // the built sample data, at 1136 × 640
//     EXPECT_TRUE(checkLayoutContract("menu-options", {
//         {{101}, LayoutNodeKind::Sprite, {600, 400}},
//         {{666, 2}, LayoutNodeKind::MenuItem},
//     }));

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/math/Point.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/Control.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/reader/LayoutFileCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

enum class LayoutNodeKind {
    Any,
    Node,  // a plain node: none of the kinds below
    Layer, // a layer that is no menu
    Label, // a bitmap-font or a TrueType label
    BMFontLabel,
    TTFLabel,
    Sprite, // a sprite that is no label
    Scale9, // a nine-slice sprite
    Menu,
    MenuItem, // any menu item (image, sprite, label)
    Control,  // a control widget (button, slider, ...)
    Particles,
};

struct LayoutContractRow {
    // Tags from the root, each the first child with that tag; empty for the root itself.
    std::vector<int32_t> path;
    LayoutNodeKind kind = LayoutNodeKind::Any;
    // The content size the screen relies on; negative where it does not matter.
    engine::Size size{-1.0f, -1.0f};
};

inline const char* layoutNodeKindName(LayoutNodeKind kind) {
    static const char* const names[] = {"any",
                                        "node",
                                        "layer",
                                        "label",
                                        "bitmap-font label",
                                        "TrueType label",
                                        "sprite",
                                        "nine-slice sprite",
                                        "menu",
                                        "menu item",
                                        "control",
                                        "particles"};
    return names[static_cast<int>(kind)];
}

// The most specific kind of the node.
inline LayoutNodeKind layoutNodeKindOf(engine::Node* node) {
    if (dynamic_cast<engine::LabelBMFont*>(node))
        return LayoutNodeKind::BMFontLabel;
    if (dynamic_cast<engine::LabelTTF*>(node))
        return LayoutNodeKind::TTFLabel;
    if (dynamic_cast<engine::ui::Scale9Sprite*>(node))
        return LayoutNodeKind::Scale9;
    if (dynamic_cast<engine::Sprite*>(node))
        return LayoutNodeKind::Sprite;
    if (dynamic_cast<engine::Menu*>(node))
        return LayoutNodeKind::Menu;
    if (dynamic_cast<engine::MenuItem*>(node))
        return LayoutNodeKind::MenuItem;
    if (dynamic_cast<engine::ui::Control*>(node))
        return LayoutNodeKind::Control;
    if (dynamic_cast<engine::ParticleSystem*>(node))
        return LayoutNodeKind::Particles;
    if (dynamic_cast<engine::Layer*>(node))
        return LayoutNodeKind::Layer;
    return LayoutNodeKind::Node;
}

inline bool layoutNodeKindMatches(LayoutNodeKind expected, LayoutNodeKind actual) {
    if (expected == LayoutNodeKind::Any || expected == actual)
        return true;
    return expected == LayoutNodeKind::Label &&
           (actual == LayoutNodeKind::BMFontLabel || actual == LayoutNodeKind::TTFLabel);
}

inline std::string layoutPathText(const std::vector<int32_t>& path) {
    if (path.empty())
        return "(root)";
    std::string text;
    for (size_t i = 0; i < path.size(); ++i)
        text += (i ? "/" : "") + std::to_string(path[i]);
    return text;
}

// Every row of the table against the tree under root; the failure names each row that is not met.
inline ::testing::AssertionResult checkLayoutContract(engine::Node* root,
                                                      const std::vector<LayoutContractRow>& rows) {
    if (!root)
        return ::testing::AssertionFailure() << "the layout could not be read";
    std::ostringstream faults;
    for (const LayoutContractRow& row : rows) {
        engine::Node* node = root;
        for (int32_t tag : row.path) {
            node = node->findChildByTag(tag);
            if (!node)
                break;
        }
        const std::string where = layoutPathText(row.path);
        if (!node) {
            faults << "\n  " << where << ": missing";
            continue;
        }
        const LayoutNodeKind kind = layoutNodeKindOf(node);
        if (!layoutNodeKindMatches(row.kind, kind))
            faults << "\n  " << where << ": a " << layoutNodeKindName(kind) << ", not a "
                   << layoutNodeKindName(row.kind);
        if (row.size.width >= 0.0f || row.size.height >= 0.0f) {
            const engine::Size& size = node->getContentSize();
            const bool widthOk = row.size.width < 0.0f || std::fabs(size.width - row.size.width) <= 0.5f;
            const bool heightOk = row.size.height < 0.0f || std::fabs(size.height - row.size.height) <= 0.5f;
            if (!widthOk || !heightOk)
                faults << "\n  " << where << ": " << size.width << " × " << size.height << ", not "
                       << row.size.width << " × " << row.size.height;
        }
    }
    const std::string text = faults.str();
    if (text.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the layout breaks its contract:" << text;
}

// The document of that name read from the current search paths (without an owner: no handler is
// bound), checked against the table.
inline ::testing::AssertionResult checkLayoutContract(const std::string& name,
                                                      const std::vector<LayoutContractRow>& rows) {
    engine::Node* root = loadLayoutFile(name, nullptr);
    ::testing::AssertionResult result = checkLayoutContract(root, rows);
    if (!result)
        result << "\n  (in " << name << ")";
    return result;
}

// The search paths at the built sample data and the window at 1136 × 640 while it lives; afterwards
// the engine as it was found. For test programs built with QUILLOW_SAMPLE_DATA.
class LayoutContractFixture {
public:
    explicit LayoutContractFixture(const std::string& folder
#ifdef QUILLOW_SAMPLE_DATA
                                   = QUILLOW_SAMPLE_DATA
#endif
    ) {
        engine::FileUtils::instance()->setSearchPaths({folder});
        engine::engineHooks().windowSize = [] { return engine::Size(1136, 640); };
    }
    ~LayoutContractFixture() {
        engine::ui::clearLayoutFileCache();
        engine::resetEngineHooks();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }
    LayoutContractFixture(const LayoutContractFixture&) = delete;
    LayoutContractFixture& operator=(const LayoutContractFixture&) = delete;
};
