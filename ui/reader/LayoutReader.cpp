/*
 * Turns layout documents into node trees in two stages: readLayoutDocument parses the bytes into
 * records, then readNode walks the records depth first, finding a loader for each, filing its
 * keyframes, applying its properties and attaching its children. readFile fetches the bytes for
 * readDocument, while readEmbeddedDocument reads a nested document with a second reader that
 * shares the lists of open documents and managers. The header has to be read before the nodes,
 * because readNode depends on the script-controlled flag. Managers become user objects of their
 * roots only at the end of readDocument.
 */
#include "ui/reader/LayoutReader.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutMemberAssigner.h"
#include "ui/reader/LayoutNodeLoadedListener.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineManager.h"

#include <algorithm>

namespace engine::ui {

float LayoutReader::resolutionScale = 1.0f;

namespace {
// Embedded documents nest at most this deep.
constexpr size_t kMaxOpenDocuments = 16;
} // namespace

LayoutReader::LayoutReader(LayoutLoaderRegistry* registry)
    : m_registry(registry), m_manager(new LayoutTimelineManager()), m_shared(std::make_shared<Shared>()) {
    if (m_registry)
        m_registry->retain();
}

// A reader for an embedded document. It shares the open documents and managers with its parent but
// copies the loaded sheets, so a sheet it loads is not marked in the parent. It has no owner until
// readEmbeddedDocument sets one.
LayoutReader::LayoutReader(LayoutReader* parent)
    : m_registry(parent->m_registry), m_manager(new LayoutTimelineManager()), m_shared(parent->m_shared),
      m_loadedSheets(parent->m_loadedSheets), m_rootPath(parent->m_rootPath) {
    if (m_registry)
        m_registry->retain();
}

LayoutReader::~LayoutReader() {
    if (m_registry)
        m_registry->release();
    if (m_owner)
        m_owner->release();
    m_manager->release();
}

bool LayoutReader::hasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string LayoutReader::fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot, so "a.b.ccb" gives "a.b".
std::string LayoutReader::stripExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

Node* LayoutReader::readFile(const std::string& name, Object* owner, const Size& parentSize) {
    if (name.empty())
        return nullptr;
    const std::string file = layoutFileName(name);
    const std::vector<unsigned char>& cached =
        layoutFileBytes(file, FileUtils::instance()->fullPathForFilename(file));
    // Each read works on its own copy; the cached block is never handed out.
    const std::vector<unsigned char> bytes = cached;
    // The name stays listed for as long as the read lasts, so that readEmbeddedDocument can spot
    // it further down; the pop also follows a failed read.
    m_shared->openDocuments.push_back(file);
    Node* root = readDocument(bytes, owner, parentSize);
    m_shared->openDocuments.pop_back();
    return root;
}

bool LayoutReader::readHeader(const LayoutDocument& document) {
    m_scriptControlled = document.scriptControlled;
    m_manager->setScriptControlled(document.scriptControlled);
    for (const LayoutTimelineRecord& record : document.timelines) {
        LayoutTimeline& timeline = m_manager->timelines().emplace_back();
        timeline.duration = record.duration;
        timeline.name = record.name;
        timeline.id = static_cast<int32_t>(record.id);
        timeline.chainedId = record.chainedId;
        timeline.callbacks = record.callbacks;
        timeline.sounds = record.sounds;
    }
    m_manager->setAutoPlayId(document.autoPlayId);
    return true;
}

// A bad version is reported before an unknown property type; a failure that is neither leaves no
// log line.
static void logReadError(const LayoutReadResult& result) {
    if (result.error == LayoutReadError::BadVersion)
        engineLog("WARNING! Incompatible layout file version (file: %d reader: %d)",
                  static_cast<int>(result.version), static_cast<int>(kLayoutVersion));
    else if (result.unknownPropertyType >= 0)
        engineLog("Unexpected property type: '%d'!\n", static_cast<int>(result.unknownPropertyType));
}

Node* LayoutReader::readDocument(std::span<const unsigned char> bytes, Object* owner,
                                 const Size& parentSize) {
    assignRetained(m_owner, owner);
    m_manager->setRootContainerSize(parentSize);
    m_manager->setOwner(owner);

    // All records are parsed before the first node is made, so a damaged document fails here
    // without leaving half a tree.
    LayoutReadResult result = readLayoutDocument(bytes);
    if (!result.document) {
        logReadError(result);
        return nullptr;
    }
    readHeader(*result.document);
    Node* root = readNode(result.document->root, nullptr);
    if (!root)
        return nullptr;
    // Embedded documents filed their managers during readNode, so this document's entry comes
    // after theirs. The list holds a counted reference to each manager but only a plain pointer to
    // the node.
    m_shared->managers.emplace_back(root, LayoutRef<LayoutTimelineManager>(m_manager));
    // Clears the whole tree, embedded parts included, so it has to come before the loop that hands
    // out the managers; the other way round it would wipe them.
    clearUserObjects(root);
    // An id of -1 means that there is no auto-play timeline.
    if (m_manager->autoPlayId() != -1 && !m_scriptControlled)
        m_manager->runTimeline(m_manager->autoPlayId(), 0.0f);
    for (auto& [node, manager] : m_shared->managers)
        node->setUserObject(manager.get());
    return root;
}

void LayoutReader::clearUserObjects(Node* node) {
    node->setUserObject(nullptr);
    Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i)
        clearUserObjects(static_cast<Node*>(children->objectAtIndex(i)));
}

// Returns the node that takes the record's place, which for an embedded document is not the one
// the loader made. The order is fixed: create, collect tracks, apply properties, splice, bind the
// member, read the children, notify.
Node* LayoutReader::readNode(const LayoutNodeRecord& record, Node* parent) {
    LayoutNodeLoader* loader = m_registry ? m_registry->findLoader(record.className) : nullptr;
    if (!loader) {
        engineLog("no corresponding node loader for %s", record.className.c_str());
        return nullptr;
    }
    Node* node = loader->loadNode(parent, this);
    if (!node)
        return nullptr;
    // The first node made is the document's root. It is set before any property is applied, so
    // lookups on the root already work for the root's own properties.
    if (!m_manager->rootNode())
        m_manager->setRootNode(node);

    // Holds the animated property names of this node alone, over all its timelines. It must be
    // complete before applyProperties, because loaders can ask isAnimatedProperty from there.
    m_animated.clear();
    for (const LayoutNodeTimelineRecord& timeline : record.timelines) {
        for (const LayoutTrackRecord& trackRecord : timeline.tracks) {
            LayoutPropertyTrack track;
            track.name = trackRecord.name;
            track.type = trackRecord.type;
            m_animated.insert(track.name);
            for (const LayoutKeyframeRecord& keyRecord : trackRecord.keyframes) {
                LayoutTrackKeyframe& key = track.keyframes.emplace_back();
                key.time = keyRecord.time;
                key.easing = keyRecord.easing;
                key.easingOption = keyRecord.easingOption;
                const LayoutValue& v = keyRecord.value;
                LayoutAnimatedValue* value = LayoutAnimatedValue::create();
                // The track's type decides which part of the record's value counts. A type without
                // a case keeps its keyframe, with time and easing, but with a null value.
                switch (trackRecord.type) {
                case kLayoutPosition:
                case kLayoutScaleLock:
                case kLayoutFloatXY:
                    value->x = v.floats[0];
                    value->y = v.floats[1];
                    break;
                case kLayoutDegrees:
                    value->angle = v.floats[0];
                    break;
                case kLayoutCheck:
                    value->flag = v.integers[0] != 0;
                    break;
                case kLayoutByte:
                    value->byte = static_cast<uint8_t>(v.integers[0]);
                    break;
                case kLayoutColor3:
                    value->color =
                        Color3B{static_cast<uint8_t>(v.integers[0]), static_cast<uint8_t>(v.integers[1]),
                                static_cast<uint8_t>(v.integers[2])};
                    break;
                case kLayoutSpriteFrame:
                    value->setFrame(spriteFrame(v.strings[0], v.strings[1]));
                    // A frame that is not found gives a null value too; the keyframe stays in the
                    // track.
                    if (!value->frame)
                        value = nullptr;
                    break;
                default:
                    value = nullptr;
                    break;
                }
                key.value = value;
            }
            m_manager->addNodeTrack(node, static_cast<int32_t>(timeline.id), std::move(track));
        }
    }

    loader->applyProperties(node, parent, record, this);

    bool spliced = false;
    // Without an embedded root the LayoutFile node itself stays in the tree.
    if (auto* file = dynamic_cast<LayoutFile*>(node); file && file->getEmbeddedRoot()) {
        Node* embedded = file->getEmbeddedRoot();
        // The embedded root takes over the placement that the outer document gave its placeholder,
        // replacing what its own document set, and is made visible whatever either one said.
        embedded->setPosition(file->getPosition());
        embedded->setRotation(file->getRotation());
        embedded->setScaleX(file->getScaleX());
        embedded->setScaleY(file->getScaleY());
        embedded->setTag(file->getTag());
        embedded->setIgnoreAnchorForPosition(file->isIgnoreAnchorForPosition());
        embedded->setVisible(true);
        // Tracks were filed under the placeholder, so they move to the node that stays; otherwise
        // the timelines would animate a node outside the tree.
        m_manager->moveNodeEntries(file, embedded);
        if (m_manager->rootNode() == file)
            m_manager->setRootNode(embedded);
        // The embedded root lives on in the autorelease pool until its new parent holds it.
        embedded->retain();
        embedded->autorelease();
        file->setEmbeddedRoot(nullptr);
        node = embedded;
        spliced = true;
    }

    // Member type 1 binds on the document's root and 2 on the owner; other values bind nothing,
    // nor does a target that is no LayoutMemberAssigner. This record's children are not read yet,
    // so the assigner sees the node without them.
    if (record.memberType != 0 && !m_scriptControlled) {
        Object* target = record.memberType == 1   ? static_cast<Object*>(m_manager->rootNode())
                         : record.memberType == 2 ? m_owner
                                                  : nullptr;
        if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(target))
            assigner->assignMember(target, record.memberName, node);
    }
    // The children refill this same set, so this node's names cannot be asked for from here on.
    m_animated.clear();

    for (const LayoutNodeRecord& childRecord : record.children) {
        Node* child = readNode(childRecord, node);
        if (!child)
            continue;
        node->addChildWithZAndTag(child, child->getZOrder(), child->getTag());
        // A parent may refuse a child (a menu takes only menu items); the child then goes with the
        // autorelease pool, and nothing may keep animating it.
        if (child->getParent() != node)
            m_manager->forgetNodeTree(child);
    }

    // An embedded root was already notified by the reader that built it. Other nodes are notified
    // once their children are attached, but before they join their own parent.
    if (!spliced)
        if (auto* listener = dynamic_cast<LayoutNodeLoadedListener*>(node))
            listener->nodeLoaded(node, loader);
    return node;
}

SpriteFrame* LayoutReader::spriteFrame(const std::string& sheet, const std::string& name) {
    // Frames of a sheet in a folder are filed under that folder, "/" and their name.
    const size_t cut = sheet.find_last_of("/\\");
    // Sheet "ui/main.plist" with name "ok.png" looks up "ui/ok.png"; sheet "main.plist" looks up
    // plain "ok.png".
    const std::string lookup = cut == std::string::npos ? name : sheet.substr(0, cut) + "/" + name;
    if (lookup.empty())
        return nullptr;
    FileUtils* files = FileUtils::instance();
    if (sheet.empty()) {
        const std::string path = files->resolveDataName(m_rootPath + lookup);
        if (path.empty())
            return nullptr;
        Texture2D* texture = TextureCache::instance()->loadTexture(path);
        if (!texture)
            return nullptr;
        const Size size = texture->getContentSize();
        return SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height));
    }
    const std::string sheetPath = m_rootPath + sheet;
    // The insert comes first, so a sheet that cannot be found is remembered as well and not tried
    // again by this reader.
    if (m_loadedSheets.insert(sheetPath).second && !files->resolveDataName(sheetPath).empty())
        SpriteFrameCache::instance()->addFramesFromFile(sheetPath);
    return SpriteFrameCache::instance()->findFrame(m_rootPath + lookup);
}

Node* LayoutReader::readEmbeddedDocument(const std::string& file, const Size& container) {
    const std::string name = stripExtension(m_rootPath + file) + ".ccbi";
    auto& open = m_shared->openDocuments;
    // A document opened by readFile counts as the first of the sixteen, so fifteen more can be
    // open inside it before the next is refused.
    if (open.size() >= kMaxOpenDocuments || std::find(open.begin(), open.end(), name) != open.end())
        return nullptr;
    const std::string path = FileUtils::instance()->resolveDataName(name);
    const std::vector<unsigned char> bytes = layoutFileBytes(name, path);

    auto* sub = new LayoutReader(this);
    sub->autorelease();
    sub->m_manager->setRootContainerSize(container);
    assignRetained(sub->m_owner, m_owner);
    sub->m_manager->setOwner(m_owner);

    LayoutReadResult result = readLayoutDocument(bytes);
    if (!result.document) {
        logReadError(result);
        return nullptr;
    }
    sub->readHeader(*result.document);
    open.push_back(name);
    Node* root = sub->readNode(result.document->root, nullptr);
    open.pop_back();
    if (!root)
        return nullptr;
    // This reference keeps the manager alive after the sub-reader is gone, until readDocument
    // hands it to the root.
    m_shared->managers.emplace_back(root, LayoutRef<LayoutTimelineManager>(sub->m_manager));
    if (sub->m_manager->autoPlayId() != -1)
        sub->m_manager->runTimeline(sub->m_manager->autoPlayId(), 0.0f);
    return root;
}

} // namespace engine::ui
