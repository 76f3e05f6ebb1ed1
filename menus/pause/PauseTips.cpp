/*
 * Keeps the level tips in file order and picks the sheet that illustrates a tip. choose sets the
 * current and the last unlocked index, and step then moves the current one between 0 and
 * m_lastUnlocked, wrapping at both ends. Before choose both are 0, so step stays on the first tip.
 */
#include "menus/pause/PauseTips.h"

#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cstring>

PauseTips::PauseTips(const XmlNode* root) {
    for (const XmlNode* tip = firstChildElement(root, "tip"); tip; tip = nextSiblingElement(tip, "tip")) {
        // The list holds bare pointers into the XML tree, so the tree must outlive this object.
        m_tips.push_back(tip);
    }
}

void PauseTips::choose(int32_t levelTipId, const PackCounts& completedInOrder) {
    m_current = 0;
    int32_t last = -1;
    int32_t maxDay1 = 0;
    int32_t maxDay2 = 0;
    bool day1Stop = false;
    bool day2Stop = false;
    for (int32_t i = 0; i < static_cast<int32_t>(m_tips.size()); ++i) {
        const XmlNode* tip = m_tips[static_cast<size_t>(i)];
        if (xmlIntAttribute(tip, "id", -1) == levelTipId) {
            m_current = i;
            last = i;
        }
        const int32_t day1 = xmlIntAttribute(tip, "minLevelDay1", 0);
        const int32_t day2 = xmlIntAttribute(tip, "minLevelDay2", 0);
        if (day1 != -1) {
            maxDay1 = std::max(maxDay1, day1);
        }
        if (day2 != -1) {
            maxDay2 = std::max(maxDay2, day2);
        }
        // The tip before the first one that asks for more than the pack gives is the last open one.
        const auto stopAt = [&](bool& stopped, int32_t needed, int32_t count) {
            if (stopped || needed <= count) {
                return;
            }
            stopped = true;
            // With minLevelDay1 of 0, 2, 5, minLevelDay2 of -1, -1, 4 and counts of 3 and 0, both
            // stops fall on index 2 and last becomes 1. A level whose own tip is index 2 keeps 2.
            if (i > 0 && (last < 0 || i - 1 > m_current)) {
                last = i - 1;
            }
        };
        stopAt(day1Stop, day1, completedInOrder[0]);
        stopAt(day2Stop, day2, completedInOrder[1]);
    }
    // Meeting the highest demand of either pack is enough to open all tips.
    if (completedInOrder[0] >= maxDay1 || completedInOrder[1] >= maxDay2 || completedInOrder[2] > 0 ||
        completedInOrder[3] > 0 || last < 0) {
        last = static_cast<int32_t>(m_tips.size()) - 1;
    }
    // Without any tips last is -1 here and is raised to 0.
    m_lastUnlocked = std::max(last, 0);
}

void PauseTips::step(bool forwards) {
    if (m_tips.empty()) {
        return;
    }
    if (forwards) {
        m_current = m_current == m_lastUnlocked || m_current + 1 >= static_cast<int32_t>(m_tips.size())
                        ? 0
                        : m_current + 1;
    } else {
        m_current = m_current > 0 ? m_current - 1 : m_lastUnlocked;
    }
}

const XmlNode* PauseTips::current() const {
    return m_tips.empty() ? nullptr : m_tips[static_cast<size_t>(m_current)];
}

const XmlNode* PauseTips::lastUnlocked() const {
    return m_tips.empty() ? nullptr : m_tips[static_cast<size_t>(m_lastUnlocked)];
}

const char* tipSpritesheetName(const XmlNode* tip, bool keyboard, bool padInUse) {
    const auto named = [tip](const char* attribute) -> const char* {
        const char* value = xmlTextAttribute(tip, attribute);
        return value && *value ? value : nullptr;
    };
    if (!tip) {
        return nullptr;
    }
    if (const char* first = named(keyboard ? "spritesheet-keyboard" : "spritesheet-pc")) {
        return first;
    }
    if (const char* second = named(padInUse ? "spritesheet-controller" : "spritesheet")) {
        return second;
    }
    // This matters when a pad is in use but the tip has no controller sheet; otherwise the
    // attribute has just been tried.
    return named("spritesheet");
}
