#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Size.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutRef.h"

#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Node;
class SpriteFrame;
} // namespace engine

namespace engine::ui {

class LayoutLoaderRegistry;
class LayoutTimelineManager;

// Builds a tree of engine nodes from a ".ccbi" layout document: each node record is made by the
// loader registered for its class name, which applies the record's properties; handler names are
// resolved on the owner (or the document's root); the document's timelines are filed in a
// LayoutTimelineManager, which becomes the user object of the root; embedded documents take the
// place of their "CCBFile" nodes with their own managers; the auto-play timeline starts once the
// tree is built.
//
// A document that is damaged anywhere (a read past its end, a string reference outside its table,
// a property type outside 0 to 27, nesting deeper than kLayoutMaxDepth) gives no node at all. A
// node record whose class has no loader gives no node; below the root, its parent goes on without
// it. File names found in documents are resolved with FileUtils::resolveDataName; an embedded
// document that is already being read further up (a document that embeds itself) gives no node.
class LayoutReader : public Object {
public:
    // The factor of every "multiply resolution" position, size and scale; loadLayoutFile sets it.
    static float resolutionScale;

    explicit LayoutReader(LayoutLoaderRegistry* registry);
    ~LayoutReader() override;

    // Reads the named document (".ccbi" appended unless the name ends in it) from the layout file
    // cache, reading the file on a miss. None for an empty name or a document that cannot be read.
    Node* readFile(const std::string& name, Object* owner, const Size& parentSize);
    Node* readDocument(std::span<const unsigned char> bytes, Object* owner, const Size& parentSize);

    // For the loaders.
    Object* owner() const { return m_owner; }
    LayoutTimelineManager* timelineManager() const { return m_manager; }
    bool isAnimatedProperty(const std::string& name) const { return m_animated.count(name) != 0; }
    const std::string& rootPath() const { return m_rootPath; }
    bool isScriptControlled() const { return m_scriptControlled; }
    const std::set<std::string>& loadedSheets() const { return m_loadedSheets; }
    // The frame of sheet `sheet` named `name`: the sheet is loaded once per reader and the frame is
    // found under the sheet's folder, "/" and the name; without a sheet the whole texture of the
    // file `name`. Null when nothing is found.
    SpriteFrame* spriteFrame(const std::string& sheet, const std::string& name);
    // The root of the embedded document `file`, read by a reader of its own whose root container
    // is `container`; null when it cannot be read.
    Node* readEmbeddedDocument(const std::string& file, const Size& container);

    static bool hasSuffix(const std::string& text, const std::string& suffix);
    static std::string fileNameOf(const std::string& path);
    static std::string stripExtension(const std::string& path);

private:
    // What a reader shares with the readers of its embedded documents.
    struct Shared {
        std::vector<std::pair<Node*, LayoutRef<LayoutTimelineManager>>> managers;
        std::vector<std::string> openDocuments;
    };

    explicit LayoutReader(LayoutReader* parent);
    bool readHeader(const LayoutDocument& document);
    Node* readNode(const LayoutNodeRecord& record, Node* parent);
    void clearUserObjects(Node* node);

    LayoutLoaderRegistry* m_registry; // retained
    Object* m_owner = nullptr;        // retained
    LayoutTimelineManager* m_manager; // retained
    std::shared_ptr<Shared> m_shared;
    std::set<std::string> m_loadedSheets;
    std::set<std::string> m_animated;
    std::string m_rootPath;
    bool m_scriptControlled = false;
};

} // namespace engine::ui
