/*
 * Turns times, ratings and missions into the strings the menus show, and finds one common scale
 * for a level's three mission texts. Input without a meaningful value gives "N/A" or an empty
 * string instead of an error, so callers can show the result directly.
 */
#include "menus/common/MenuTexts.h"

#include "engine/scene/node/Node.h"
#include "game/world/core/LevelInfo.h"
#include "online/content/CommunityProgress.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"
#include "services/util/TextFormat.h"

#include <algorithm>

std::string bestTimeText(uint32_t ticks) {
    if (ticks >= kNeverFinishedTicks)
        return "N/A";
    // Ticks are sixtieths of a second: 90 ticks give 150 hundredths, shown as "0:01.50".
    // Multiplying first keeps the fraction, and the limit above keeps the product below
    // 518,400,000, well within 32 bits.
    return minutesTimeText(ticks * 100u / 60u);
}

std::string minutesTimeText(uint32_t hundredths) {
    // For 7325 hundredths: 1 minute, 73 % 60 = 13 seconds and 25 hundredths, so "1:13.25".
    return formatString("%u:%02u.%02u", hundredths / 6000u, hundredths / 100u % 60u, hundredths % 100u);
}

std::string ratingText(float rating) {
    const float stars = ratingStars(rating);
    return stars < 0.0f ? std::string("N/A") : formatString("%.2f", static_cast<double>(stars));
}

std::string missionText(const LevelInfo& info, int32_t slot) {
    if (slot < 0 || slot > 2)
        return {};
    // The types come first and their values three places later: slot 1 reads entries 1 and 4.
    const int32_t type = info.missions()[static_cast<size_t>(slot)];
    const int32_t value = info.missions()[static_cast<size_t>(slot + 3)];
    for (const XmlNode* mission = firstChildElement(rootElement(&missionsDocument), "mission"); mission;
         mission = nextSiblingElement(mission, "mission")) {
        if (xmlIntAttribute(mission, "id", -1) != type)
            continue;
        const char* name = xmlTextAttribute(mission, "name");
        if (!name)
            return {};
        // The text is data: only its first "%d" takes the value, anything else is shown as written.
        std::string text = localizedText(name);
        const size_t at = text.find("%d");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(value));
        return text;
    }
    return {};
}

float missionTextScale(const std::array<float, 3>& widths) {
    float scale = 1.0f;
    // Each width is tested at the scale found so far. Widths 100, 200 and 300 give 1, then 0.75,
    // then 0.5, since 300 * 0.75 is still over 150. A width of 0 never passes the test, so it is
    // never divided by.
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
