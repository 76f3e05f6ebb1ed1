#include "menus/common/MenuTexts.h"

#include "engine/scene/node/Node.h"
#include "services/util/TextFormat.h"

#include <algorithm>

std::string bestTimeText(uint32_t ticks) {
    if (ticks >= kNeverFinishedTicks)
        return "N/A";
    return formatTime(ticks * 100u / 60u, false, false);
}

float missionTextScale(const std::array<float, 3>& widths) {
    float scale = 1.0f;
    for (float width : widths)
        if (width * scale > kMissionTextWidth)
            scale = kMissionTextWidth / width;
    return scale;
}

float fitMissionTexts(const std::array<engine::Node*, 3>& texts) {
    std::array<float, 3> widths{};
    for (size_t i = 0; i < texts.size(); ++i)
        widths[i] = texts[i] ? texts[i]->getContentSize().width : 0.0f;
    const float scale = missionTextScale(widths);
    for (engine::Node* text : texts)
        if (text)
            text->setScale(scale);
    return scale;
}
