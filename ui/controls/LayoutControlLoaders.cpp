/*
 * Builds panels and buttons from a layout document and applies the document's properties to them.
 * Each loader creates its node, then receives the properties one at a time and matches them by
 * both type and name. What a loader does not know goes to its base class, from the button loader
 * to the general control loader and on to LayoutNodeLoader. registerControlLoaders ties the
 * loaders to the class names used in documents and has to run before such a document is read.
 */
#include "ui/controls/LayoutControlLoaders.h"

#include "engine/core/containers/String.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutNodeLoader.h"

namespace engine::ui {

namespace {

// The control state a property name's suffix "|1", "|2" or "|3" stands for, or 0 when the name is
// not the base followed by one of them.
int32_t stateOfName(const std::string& name, const char* base) {
    // The bar is part of the prefix, so "titleTTF|1" is not taken for a "title" property.
    const std::string prefix = std::string(base) + "|";
    // Exactly one character may follow the prefix: "title|2" gives the highlighted state, while
    // "title|12" gives 0.
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    switch (name.back()) {
    case '1':
        return ControlStateNormal;
    case '2':
        return ControlStateHighlighted;
    case '3':
        return ControlStateDisabled;
    default:
        return 0;
    }
}

class Scale9SpriteLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return Scale9Sprite::createEmpty(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* sprite = static_cast<Scale9Sprite*>(node);
        // An empty branch still ends in true, so the property counts as handled and the base class
        // does not apply it.
        if (type == kLayoutSize && name == "contentSize") {
            // The preferred size sizes the panel.
        } else if (type == kLayoutSize && name == "preferedSize") {
            sprite->setPreferredSize(value.size);
        } else if (type == kLayoutFloat && name == "insetLeft") {
            sprite->setInsetLeft(value.number);
        } else if (type == kLayoutFloat && name == "insetTop") {
            sprite->setInsetTop(value.number);
        } else if (type == kLayoutFloat && name == "insetRight") {
            sprite->setInsetRight(value.number);
        } else if (type == kLayoutFloat && name == "insetBottom") {
            sprite->setInsetBottom(value.number);
        } else if (type == kLayoutSpriteFrame && name == "spriteFrame") {
            // A frame that could not be resolved is skipped, and the property still counts as
            // handled.
            if (value.frame)
                sprite->setSpriteFrame(value.frame);
        } else if (type == kLayoutByte && name == "opacity") {
            sprite->setOpacity(value.byte);
        } else if (type == kLayoutColor3 && name == "color") {
            sprite->setColor(value.color);
        } else if (type == kLayoutBlendFunc && name == "blendFunc") {
            // The pieces keep the batch node's blending.
        } else {
            // The base class's answer is passed on, so a name unknown to it as well is reported in
            // its way.
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        }
        return true;
    }
};

// What every control takes from a document: its flags and its event handler.
class ControlLoader : public LayoutNodeLoader {
protected:
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        // The cast is unchecked, so a loader derived from this one must create a Control in
        // createNode.
        auto* control = static_cast<Control*>(node);
        if (type == kLayoutCheck && name == "enabled") {
            control->setEnabled(value.flag);
        } else if (type == kLayoutCheck && name == "selected") {
            control->setSelected(value.flag);
        } else if (type == kLayoutBlockControl && name == "ccControl") {
            // Without a resolved handler nothing is added. The event bits are cast because the
            // control takes them as a signed number.
            if (value.controlHandler)
                control->addTargetWithActionForControlEvents(value.target, value.controlHandler,
                                                             static_cast<int32_t>(value.controlEvents));
        } else {
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        }
        return true;
    }
};

class ControlButtonLoader : public ControlLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return ControlButton::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* button = static_cast<ControlButton*>(node);
        int32_t state = 0;
        // The type is tested first, and the assignment inside the condition both keeps the state
        // and rejects a name without a valid suffix, since 0 counts as no match. A string named
        // "title|3" sets the title of the disabled state.
        if (type == kLayoutString && (state = stateOfName(name, "title"))) {
            button->setTitleForState(String::create(value.text), state);
        } else if (type == kLayoutFontTTF && (state = stateOfName(name, "titleTTF"))) {
            button->setTitleTTFForState(value.text, state);
        } else if (type == kLayoutFloatScale && (state = stateOfName(name, "titleTTFSize"))) {
            button->setTitleTTFSizeForState(value.number, state);
        } else if (type == kLayoutColor3 && (state = stateOfName(name, "titleColor"))) {
            button->setTitleColorForState(value.color, state);
        } else if (type == kLayoutSpriteFrame && (state = stateOfName(name, "backgroundSpriteFrame"))) {
            // A missing frame leaves the background of that state as it was.
            if (value.frame)
                button->setBackgroundSpriteFrameForState(value.frame, state);
        } else if (type == kLayoutCheck && name == "zoomOnTouchDown") {
            button->setZoomOnTouchDown(value.flag);
        } else if (type == kLayoutPoint && name == "labelAnchorPoint") {
            button->setLabelAnchorPoint(value.point);
        } else if (type == kLayoutSize && name == "preferedSize") {
            button->setPreferredSize(value.size);
        } else {
            // Goes to ControlLoader and not straight to LayoutNodeLoader, so a button also takes
            // the enabled and selected flags and its event handler.
            return ControlLoader::applyProperty(node, parent, type, name, value, reader);
        }
        return true;
    }
};

} // namespace

// The names must match the class names written in the documents letter for letter. ControlLoader
// is not registered, as it serves only as a base and creates no control of its own.
void registerControlLoaders(LayoutLoaderRegistry* registry) {
    registry->registerNew<Scale9SpriteLoader>("CCScale9Sprite");
    registry->registerNew<ControlButtonLoader>("CCControlButton");
}

} // namespace engine::ui
