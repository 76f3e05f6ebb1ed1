#pragma once

#include "services/util/XmlAttributes.h"

#include <array>
#include <cstdint>
#include <vector>

// The level tips the pause menu shows: the "tip" elements straight under the root of "tips.xml", in
// their order. The root's "hints" and "editor_hints" elements hold the loading screen's tips and are
// no level tips. The player may step from the first tip up to the last unlocked one; the tips open
// with the levels of the first two packs completed in order ("minLevelDay1", "minLevelDay2"), and
// all of them once the later packs are started.
class PauseTips {
public:
    // Levels completed in order in the packs 0 to 3.
    using PackCounts = std::array<int32_t, 4>;

    explicit PauseTips(const XmlNode* root);

    // The current tip is the level's tip (the first tip when none has its id); the last unlocked
    // tip follows from the counts.
    void choose(int32_t levelTipId, const PackCounts& completedInOrder);
    // One tip on, wrapping from the last unlocked tip to the first; or one back, wrapping from the
    // first to the last unlocked one.
    void step(bool forwards);

    bool empty() const { return m_tips.empty(); }
    const XmlNode* current() const;
    const XmlNode* lastUnlocked() const;
    int32_t currentIndex() const { return m_current; }
    int32_t lastUnlockedIndex() const { return m_lastUnlocked; }
    bool currentIsFirst() const { return m_current == 0; }
    // More than one tip may be shown: the arrows are there.
    bool canStep() const { return m_lastUnlocked > 0; }

private:
    std::vector<const XmlNode*> m_tips;
    int32_t m_current = 0;
    int32_t m_lastUnlocked = 0;
};

// The sheet of the tip's picture (under "level tips/"): for a keyboard player "spritesheet-keyboard",
// else "spritesheet-pc"; without it "spritesheet-controller" while a pad is in use, else
// "spritesheet"; and "spritesheet" as the last choice. An attribute without a value counts as
// absent. Null when the tip names no sheet.
const char* tipSpritesheetName(const XmlNode* tip, bool keyboard, bool padInUse);
