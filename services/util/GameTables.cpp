/*
 * Answers lookups from constant tables built into the code: a search through level ids, and blend
 * factors picked by position.
 */
#include "services/util/GameTables.h"

#include <algorithm>
#include <iterator>

namespace {
// The GL constants, by value: the table needs no GL header.
constexpr uint32_t zero = 0, one = 1, srcColor = 0x0300, oneMinusSrcColor = 0x0301, srcAlpha = 0x0302,
                   oneMinusSrcAlpha = 0x0303, dstColor = 0x0306, oneMinusDstColor = 0x0307;
} // namespace

bool isCreditsLevel(int levelId) {
    static const int levels[] = {222,  366,  384,  412,  534,  1699, 1700, 1701,
                                 1702, 1703, 1746, 1748, 1772, 1785, 1795, 1807};
    return std::find(std::begin(levels), std::end(levels), levelId) != std::end(levels);
}

BlendFunc blendFuncForMode(int index) {
    // The position in the table is the mode number, so rows must keep their order and equal rows
    // (3 and 4) must both stay. Mode 2, for example, gives srcAlpha and one.
    static const BlendFunc modes[] = {
        {srcAlpha, oneMinusSrcAlpha},
        {one, oneMinusSrcAlpha},
        {srcAlpha, one},
        {one, one},
        {one, one},
        {dstColor, one},
        {dstColor, srcAlpha},
        {srcAlpha, oneMinusSrcColor},
        {zero, srcColor},
        {oneMinusDstColor, one},
        {one, zero},
    };
    // The range check comes before the indexing: -1 and 11 both get the fallback pair.
    if (index < 0 || index >= static_cast<int>(std::size(modes)))
        return {one, oneMinusSrcAlpha};
    return modes[index];
}
