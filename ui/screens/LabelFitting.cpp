/*
 * Fits buttons and labels to each other by changing scale x, and swaps a label for a bitmap-font
 * one. Both functions measure what is shown now, so the text and scales must be set before the
 * call, and a later change of text needs a new call.
 */
#include "ui/screens/LabelFitting.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"

namespace engine::ui {

namespace {

constexpr float kMargin = 12.0f;
constexpr float kMinimumWidth = 140.0f;

// The current language's font; without the localisation, the font the old label shows.
std::string fontFileFor(Node* label) {
    if (engineHooks().localizedFontFile)
        return engineHooks().localizedFontFile();
    if (auto* font = dynamic_cast<LabelBMFont*>(label); font && !font->getFntFile().empty())
        return font->getFntFile();
    return "font.fnt";
}

} // namespace

void fitButtonToLabel(Node* background, Node* label, float maxWidth) {
    if (!background || !label)
        return;
    const float labelWidth = label->getScaleX() * label->getContentSize().width + 2.0f * kMargin;
    const float shown = background->getScaleX() * background->getContentSize().width;
    // Leaves before the label is touched and keeps the division by the shown width below from
    // meeting 0.
    if (shown <= 0.0f)
        return;
    float width;
    // The margins are already counted: a label shown 100 wide needs 124 and gets the minimum of
    // 140, while one shown 200 wide gets 224.
    if (labelWidth <= kMinimumWidth) {
        width = kMinimumWidth;
    } else if (labelWidth <= maxWidth) {
        width = labelWidth;
    } else {
        width = maxWidth;
        // With a maximum of 1000, a label shown 1176 wide needs 1200 and is scaled by 988 / 1200,
        // to about 968.
        label->setScaleX(label->getScaleX() * (maxWidth - kMargin) / labelWidth);
    }
    background->setScaleX(background->getScaleX() * width / shown);
}

void replaceLabelWithBMFont(Node*& label, const std::string& text, float maxWidth) {
    if (!label)
        return;
    Node* parent = label->getParent();
    if (!parent) {
        if (auto* protocol = dynamic_cast<LabelProtocol*>(label))
            protocol->setText(text);
    } else {
        LabelBMFont* replacement = LabelBMFont::create(text, fontFileFor(label));
        // The old label is still in place here, so a failed creation changes nothing.
        if (!replacement)
            return;
        replacement->setPosition(label->getPosition());
        replacement->setScaleX(label->getScaleX());
        replacement->setScaleY(label->getScaleY());
        if (auto* colour = dynamic_cast<RGBAProtocol*>(label)) {
            replacement->setColor(colour->getColor());
            replacement->setOpacity(colour->getOpacity());
        }
        replacement->setAnchorPoint(label->getAnchorPoint());
        const int32_t zOrder = label->getZOrder();
        const int32_t tag = label->getTag();
        // Everything needed from the old label has to be read before this, as the removal may
        // destroy it.
        label->removeFromParentWithCleanup(true);
        parent->addChildWithZAndTag(replacement, zOrder, tag);
        label = replacement;
    }
    const float contentWidth = label->getContentSize().width;
    // Sets the scale outright instead of multiplying it: content 400 wide at scale 2 with a
    // maximum of 300 gets 0.75 and shows 300.
    if (maxWidth != 0.0f && label->getBoundingBox().size.width > maxWidth && contentWidth > 0.0f)
        label->setScaleX(maxWidth / contentWidth);
}

} // namespace engine::ui
