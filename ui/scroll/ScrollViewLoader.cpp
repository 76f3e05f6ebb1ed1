/*
 * Builds scroll views from layout documents. The loader creates a default view, applies the
 * properties it knows by matching both type and name, and leaves the others to the base loader.
 */
#include "ui/scroll/ScrollViewLoader.h"

#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/scroll/ScrollView.h"

namespace engine::ui {

namespace {

class ScrollViewLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return ScrollView::createDefault(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* view = static_cast<ScrollView*>(node);
        if (type == kLayoutSize && name == "contentSize") {
            // The document's size is the window onto the content; the content is the container's.
            view->setViewSize(value.size);
            // The qualified call resizes the view itself, where the virtual one would resize the
            // container.
            view->Node::setContentSize(value.size);
            return true;
        }
        if (type == kLayoutFloat && name == "scale") {
            // This scales the whole view node and leaves the container's zoom alone.
            view->setScale(value.number);
            return true;
        }
        if (type == kLayoutCheck && name == "clipsToBounds") {
            view->setClippingToBounds(value.flag);
            return true;
        }
        if (type == kLayoutCheck && name == "bounces") {
            view->setBounceable(value.flag);
            return true;
        }
        if (type == kLayoutIntegerLabelled && name == "direction") {
            // The number is stored unchecked, so documents use the view's own constants: 0
            // horizontal, 1 vertical, 2 both.
            view->setDirection(value.integer);
            return true;
        }
        if (type == kLayoutFile && name == "container") {
            if (value.embedded) {
                view->setContainer(value.embedded);
                // The limits depend on the new container's size. Content 1000 high in a view 480
                // high gives an upper inset of 520 + 96 = 616.
                view->updateInset();
            }
            return true;
        }
        return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

} // namespace

void registerScrollLoaders(LayoutLoaderRegistry* registry) {
    if (!registry)
        return;
    registry->registerNew<ScrollViewLoader>("CCScrollView");
}

} // namespace engine::ui
