/*
 * Turns the decoded property records of a layout node into engine values and sets them on the
 * node. applyProperties walks the records, parseProperty resolves each raw value against the
 * parent's container, the resolution scale, the caches or the handler target, and applyProperty
 * picks the setter by type and name. Parsing is more than conversion: it sets position and scale
 * on the node itself and, for animated properties, hands a base value to the timeline manager. The
 * order of the records therefore matters, and so does the point at which each one is parsed.
 */
#include "ui/reader/LayoutNodeLoader.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutTimelineManager.h"

#include <cmath>

namespace engine::ui {

// The plain default: neither the parent nor the reader has a say in the node made here.
Node* LayoutNodeLoader::createNode(Node*, LayoutReader*) {
    return Node::create();
}

namespace {

// A size in its container by size type.
Size layoutSize(const Size& s, uint32_t type, const Size& c) {
    // Percentages are cut to whole units toward zero: with type 1, a width of 50 in a container
    // 333 wide gives 166.5, so 166. Type 2 is an inset from the container: 20 in a container 480
    // wide gives 460. Types 3 and 4 take only the width or only the height as a percentage and
    // leave the other as written.
    switch (type) {
    case 0:
        return s;
    case 1:
        return Size(std::trunc(c.width * s.width / 100.0f), std::trunc(c.height * s.height / 100.0f));
    case 2:
        return Size(c.width - s.width, c.height - s.height);
    case 3:
        return Size(std::trunc(c.width * s.width / 100.0f), s.height);
    case 4:
        return Size(s.width, std::trunc(c.height * s.height / 100.0f));
    case 5:
        return Size(s.width * LayoutReader::resolutionScale, s.height * LayoutReader::resolutionScale);
    // An unknown type is logged and the size is then used as written, as for type 0.
    default:
        engineLog("Unknown layout type.");
        return s;
    }
}

// Type 1 is the root node the timeline manager holds and type 2 is the reader's owner. Any other
// type, 0 included, gives null, and parseProperty then resolves no handler.
Object* handlerTarget(uint32_t targetType, LayoutReader* reader) {
    if (targetType == 1)
        return reader->timelineManager()->rootNode();
    if (targetType == 2)
        return reader->owner();
    return nullptr;
}

} // namespace

// The fixed indexes into floats, integers and strings rely on the value holding the items that
// layoutValueShape gives for its type; nothing checks the counts here. Only the fields of the
// result that belong to the type are filled, the others keep their initial values, so a caller
// must read the result by the same type.
LayoutParsedValue LayoutNodeLoader::parseProperty(Node* node, Node* parent,
                                                  const LayoutPropertyRecord& property,
                                                  LayoutReader* reader) {
    LayoutParsedValue out;
    const LayoutValue& v = property.value;
    LayoutTimelineManager* manager = reader->timelineManager();
    const bool animated = reader->isAnimatedProperty(property.name);
    // Base values are filed under the node and the property name, and only for names the reader
    // reports as animated. The cases test the flag too, so that no value object is created for
    // nothing.
    auto fileBase = [&](LayoutAnimatedValue* value) {
        if (animated)
            manager->setBaseValue(value, node, property.name);
    };
    switch (property.type) {
    case kLayoutPosition: {
        const uint32_t type = static_cast<uint32_t>(v.integers[0]);
        out.point =
            layoutAbsolutePosition(Point(v.floats[0], v.floats[1]), type, manager->containerSize(parent));
        node->setPosition(out.point);
        if (animated) {
            // The base keeps the coordinates and type as written in the document, not the resolved
            // point in out, so whoever reads it has to resolve it against a container again.
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->x = v.floats[0];
            base->y = v.floats[1];
            base->type = static_cast<int32_t>(type);
            fileBase(base);
        }
        break;
    }
    case kLayoutSize:
        out.size = layoutSize(Size(v.floats[0], v.floats[1]), static_cast<uint32_t>(v.integers[0]),
                              manager->containerSize(parent));
        break;
    case kLayoutPoint:
    case kLayoutPointLock:
        out.point = Point(v.floats[0], v.floats[1]);
        break;
    case kLayoutScaleLock: {
        const uint32_t type = static_cast<uint32_t>(v.integers[0]);
        // Only type 1 follows the resolution: a scale of 0.5 at a resolutionScale of 2 sets 1.0 on
        // the node, while the base value below keeps 0.5 together with type 1.
        const float factor = type == 1 ? LayoutReader::resolutionScale : 1.0f;
        out.x = v.floats[0] * factor;
        out.y = v.floats[1] * factor;
        node->setScaleX(out.x);
        node->setScaleY(out.y);
        if (animated) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->x = v.floats[0];
            base->y = v.floats[1];
            base->type = static_cast<int32_t>(type);
            fileBase(base);
        }
        break;
    }
    case kLayoutDegrees:
        out.number = v.floats[0];
        if (animated) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->angle = out.number;
            fileBase(base);
        }
        break;
    case kLayoutInteger:
    case kLayoutIntegerLabelled:
        out.integer = static_cast<int32_t>(v.integers[0]);
        break;
    case kLayoutFloat:
        out.number = v.floats[0];
        break;
    case kLayoutFloatVar:
    case kLayoutFloatXY:
        out.x = v.floats[0];
        out.y = v.floats[1];
        break;
    case kLayoutCheck:
        out.flag = v.integers[0] != 0;
        if (animated) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->flag = out.flag;
            fileBase(base);
        }
        break;
    case kLayoutSpriteFrame:
        out.frame = reader->spriteFrame(v.strings[0], v.strings[1]);
        // A frame that was not found files no base value, unlike the plain values, which are filed
        // whenever the property is animated.
        if (animated && out.frame) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->setFrame(out.frame);
            fileBase(base);
        }
        break;
    case kLayoutTexture:
        // An empty name or a path that does not resolve skips the load, and out.texture keeps its
        // initial value.
        if (!v.strings[0].empty()) {
            const std::string path =
                FileUtils::instance()->resolveDataName(reader->rootPath() + v.strings[0]);
            if (!path.empty())
                out.texture = TextureCache::instance()->loadTexture(path);
        }
        break;
    case kLayoutByte:
        out.byte = static_cast<uint8_t>(v.integers[0]);
        if (animated) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->byte = out.byte;
            fileBase(base);
        }
        break;
    case kLayoutColor3:
        out.color = Color3B{static_cast<uint8_t>(v.integers[0]), static_cast<uint8_t>(v.integers[1]),
                            static_cast<uint8_t>(v.integers[2])};
        if (animated) {
            LayoutAnimatedValue* base = LayoutAnimatedValue::create();
            base->color = out.color;
            fileBase(base);
        }
        break;
    case kLayoutColor4Var:
        for (int i = 0; i < 8; ++i)
            out.floats[i] = v.floats[static_cast<size_t>(i)];
        break;
    case kLayoutFlip:
        out.flag = v.integers[0] != 0;
        out.flagY = v.integers[1] != 0;
        break;
    case kLayoutBlendFunc:
        // The game's blend-factor mapping gives every value back unchanged.
        out.blend.src = static_cast<uint32_t>(v.integers[0]);
        out.blend.dst = static_cast<uint32_t>(v.integers[1]);
        break;
    case kLayoutFontFile:
    case kLayoutText:
    case kLayoutFontTTF:
    case kLayoutString:
        out.text = v.strings[0];
        break;
    case kLayoutBlock:
    case kLayoutBlockControl: {
        const std::string& handler = v.strings[0];
        Object* target = handlerTarget(static_cast<uint32_t>(v.integers[0]), reader);
        // Set before the early exit below, so the event mask reaches the result even when no
        // handler is resolved.
        if (property.type == kLayoutBlockControl)
            out.controlEvents = static_cast<uint32_t>(v.integers[1]);
        // Script-controlled documents never get a native handler from here, even when the target
        // and the handler name are both present.
        if (!target || handler.empty() || reader->isScriptControlled())
            break;
        // The target itself must implement the resolver interface; one that does not leaves both
        // handlers unset.
        if (auto* resolver = dynamic_cast<LayoutSelectorResolver*>(target)) {
            if (property.type == kLayoutBlock)
                out.menuHandler = resolver->resolveMenuItemSelector(target, handler);
            else
                out.controlHandler = resolver->resolveControlSelector(target, handler);
            // The target is reported only along with a resolved handler, so a target set in the
            // result means there is something to call on it.
            if (out.menuHandler || out.controlHandler)
                out.target = target;
        }
        break;
    }
    case kLayoutAnimation: {
        const std::string file = LayoutReader::fileNameOf(reader->rootPath() + v.strings[0]);
        const std::string name = LayoutReader::fileNameOf(v.strings[1]);
        if (!name.empty()) {
            // The file is loaded only if it resolves, but the lookup by name runs either way, so
            // an animation already in the cache is found even when its file is absent.
            if (!FileUtils::instance()->resolveDataName(file).empty())
                AnimationCache::instance()->addAnimationsFromFile(file);
            out.animation = AnimationCache::instance()->findAnimation(name);
        }
        break;
    }
    case kLayoutFile: {
        // The embedded document is read against the container size of this node's parent, not
        // against the size of the file node.
        const Size container = manager->containerSize(parent);
        out.embedded = reader->readEmbeddedDocument(v.strings[0], container);
        break;
    }
    case kLayoutFloatScale:
        // Type 1 multiplies by the resolution scale, so 12 at a scale of 2 becomes 24; other types
        // keep the number as written.
        out.number = v.floats[0] * (v.integers[0] == 1 ? LayoutReader::resolutionScale : 1.0f);
        break;
    default:
        break;
    }
    return out;
}

void LayoutNodeLoader::applyProperties(Node* node, Node* parent, const LayoutNodeRecord& record,
                                       LayoutReader* reader) {
    Node* target = node;
    const size_t regular = record.properties.size();
    const size_t total = regular + record.extraProperties.size();
    // One index runs over both lists, regular properties first: with 3 regular and 2 extra, i = 3
    // reads extraProperties[0].
    for (size_t i = 0; i < total; ++i) {
        const bool extra = i >= regular;
        const LayoutPropertyRecord& property =
            extra ? record.extraProperties[i - regular] : record.properties[i];
        bool apply = property.platform == 0 || property.platform == 1;
        if (extra) {
            auto* file = dynamic_cast<LayoutFile*>(target);
            if (file && file->getEmbeddedRoot()) {
                // The first extra property of a file node switches to the embedded root, and
                // applies only when that document declared the name as one it lets others set.
                target = file->getEmbeddedRoot();
                bool declared = false;
                if (auto* names = dynamic_cast<Array*>(target->getUserObject()))
                    for (uint32_t n = 0; n < names->count() && !declared; ++n)
                        if (auto* text = dynamic_cast<String*>(names->objectAtIndex(n)))
                            declared = text->str() == property.name;
                apply = apply && declared;
            } else if (!file && target == reader->timelineManager()->rootNode()) {
                // Extra properties on the document's own root declare names that may be set from
                // outside. They are collected in an Array kept as the root's user object, the same
                // list the branch above searches when this document is embedded in another. A user
                // object of another kind is replaced by a new Array. The property still goes on to
                // be applied to the root itself.
                auto* names = dynamic_cast<Array*>(target->getUserObject());
                if (!names) {
                    names = Array::create();
                    target->setUserObject(names);
                }
                names->addObject(String::create(property.name));
            }
        }
        // Parsed before apply is tested, because parsing also files base values and loads
        // resources; moved below the test, these effects would be lost for properties that are not
        // applied.
        const LayoutParsedValue value = parseProperty(target, parent, property, reader);
        if (!apply)
            continue;
        // A control block without a handler, as in every script-controlled document, is dropped
        // quietly here instead of reaching applyProperty and perhaps being logged as unexpected.
        if (property.type == kLayoutBlockControl && !value.controlHandler)
            continue;
        if (!applyProperty(target, parent, property.type, property.name, value, reader))
            engineLog("Unexpected property: '%s'!\n", property.name.c_str());
    }
}

// Returns whether the property was taken; on false, applyProperties logs the name and carries on
// with the next record. Names are compared exactly, and the type must match as well: "scale" is
// accepted only as kLayoutScaleLock.
bool LayoutNodeLoader::applyProperty(Node* node, Node*, uint32_t type, const std::string& name,
                                     const LayoutParsedValue& value, LayoutReader*) {
    switch (type) {
    case kLayoutPosition:
        if (name != "position")
            return false;
        // parseProperty has already set this same resolved point on the node.
        node->setPosition(value.point);
        return true;
    case kLayoutPoint:
        if (name != "anchorPoint")
            return false;
        node->setAnchorPoint(value.point);
        return true;
    case kLayoutSize:
        if (name != "contentSize")
            return false;
        node->setContentSize(value.size);
        return true;
    case kLayoutScaleLock:
        if (name != "scale")
            return false;
        node->setScaleX(value.x);
        node->setScaleY(value.y);
        return true;
    case kLayoutFloatXY:
        if (name != "skew")
            return false;
        node->setSkewX(value.x);
        node->setSkewY(value.y);
        return true;
    case kLayoutDegrees:
        if (name == "rotation")
            node->setRotation(value.number);
        else if (name == "rotationX")
            node->setRotationX(value.number);
        else if (name == "rotationY")
            node->setRotationY(value.number);
        else
            return false;
        return true;
    case kLayoutInteger:
        if (name == "tag")
            node->setTag(value.integer);
        // Other names are custom properties, which no node of this system takes.
        return true;
    // Other flag names count as taken and change nothing, so they are not logged, whereas an
    // unknown name among the degrees above is refused.
    case kLayoutCheck:
        if (name == "visible")
            node->setVisible(value.flag);
        else if (name == "ignoreAnchorPointForPosition")
            node->setIgnoreAnchorForPosition(value.flag);
        return true;
    case kLayoutFloat:
    case kLayoutString:
        return true; // custom properties
    default:
        return false;
    }
}

} // namespace engine::ui
