/*
 * Builds value sliders for layout documents in two phases. While the base loader goes through the
 * records, applyProperty stores what the slider needs in m_pending and hands the other records
 * back to the base. When that pass returns, applyProperties makes the parts from the stored frames
 * and initialises the slider once with all of them. The handler and the disabled state come last,
 * because they need an initialised slider. m_pending belongs to the node being loaded, so it is
 * cleared at the start of each pass.
 */
#include "ui/fields/LayoutFieldLoaders.h"

#include "engine/core/base/EngineLog.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutNodeLoader.h"

#include <map>
#include <string>

namespace engine::ui {

namespace {

// The slider is made from parts and numbers that only its records give, so the loader collects
// them while the records are applied and builds the slider once all are read. The event handler
// and the enabled flag wait for that too.
class ValueSliderLoader : public LayoutNodeLoader {
public:
    void applyProperties(Node* node, Node* parent, const LayoutNodeRecord& record,
                         LayoutReader* reader) override {
        // Without the reset, a record missing here would take the value left by the slider loaded
        // before.
        m_pending = Pending();
        LayoutNodeLoader::applyProperties(node, parent, record, reader);
        auto* slider = static_cast<ControlValueSlider*>(node);
        // Each panel call makes a new nine-slice sprite, so the two buttons share a frame but not
        // a node.
        if (!slider->init(sprite("increaseIcon"), sprite("decreaseIcon"), panel("centreFrame"),
                          panel("buttonFrame"), panel("buttonFrame"), panel("trackFrame"), sprite("handle"),
                          m_pending.value, m_pending.minimum, m_pending.maximum, 0.5f, m_pending.step,
                          m_pending.size)) {
            engineLog("ControlValueSlider: the slider could not be made\n");
            // The qualified call runs Control's own version even if the slider overrides it, so it
            // does not depend on parts that a failed init may not have made. The node is kept,
            // hidden and without a handler.
            slider->Control::setEnabled(false);
            slider->setVisible(false);
            return;
        }
        if (m_pending.handler)
            slider->addTargetWithActionForControlEvents(m_pending.target, m_pending.handler,
                                                        static_cast<int32_t>(m_pending.events));
        if (!m_pending.enabled)
            slider->setEnabled(false);
    }

protected:
    // Returns the slider without calling init, since its parts are not known yet; it works as a
    // control only after applyProperties has run.
    Node* createNode(Node*, LayoutReader*) override {
        auto* slider = new ControlValueSlider();
        slider->autorelease();
        return slider;
    }

    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        // Type and name must both match: a "value" record that is not a float goes to the base
        // loader. The size is held back from the base too, since init takes it.
        if (type == kLayoutSize && name == "contentSize") {
            m_pending.size = value.size;
        } else if (type == kLayoutFloat && name == "value") {
            m_pending.value = value.number;
        } else if (type == kLayoutFloat && name == "minimum") {
            m_pending.minimum = value.number;
        } else if (type == kLayoutFloat && name == "maximum") {
            m_pending.maximum = value.number;
        } else if (type == kLayoutFloat && name == "step") {
            m_pending.step = value.number;
        } else if (type == kLayoutSpriteFrame &&
                   (name == "increaseIcon" || name == "decreaseIcon" || name == "handle" ||
                    name == "buttonFrame" || name == "centreFrame" || name == "trackFrame")) {
            m_pending.frames[name] = value.frame;
        } else if (type == kLayoutCheck && name == "enabled") {
            m_pending.enabled = value.flag;
        } else if (type == kLayoutBlockControl && name == "ccControl") {
            m_pending.target = value.target;
            m_pending.handler = value.controlHandler;
            m_pending.events = value.controlEvents;
        } else {
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        }
        return true;
    }

private:
    Sprite* sprite(const std::string& name) {
        // For a name with no record the lookup adds a null entry, and the part becomes an empty
        // sprite.
        SpriteFrame* frame = m_pending.frames[name];
        return frame ? Sprite::createWithFrame(frame) : Sprite::create();
    }
    Scale9Sprite* panel(const std::string& name) {
        SpriteFrame* frame = m_pending.frames[name];
        Scale9Sprite* panel = frame ? Scale9Sprite::createWithSpriteFrame(frame) : nullptr;
        return panel ? panel : Scale9Sprite::createEmpty();
    }

    struct Pending {
        Size size;
        // With no number records the slider runs from 0 to 1 in steps of 0.1 and starts at 0.
        float value = 0, minimum = 0, maximum = 1, step = 0.1f;
        std::map<std::string, SpriteFrame*> frames; // autoreleased or cached
        bool enabled = true;
        Object* target = nullptr;
        ControlHandler handler = nullptr;
        uint32_t events = 0;
    };
    Pending m_pending;
};

} // namespace

void registerFieldLoaders(LayoutLoaderRegistry* registry) {
    registry->registerNew<ValueSliderLoader>("ControlValueSlider");
}

} // namespace engine::ui
