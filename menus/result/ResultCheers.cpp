/*
 * Turns a run's mission and clone results into a category number, then draws a localisation key
 * from that category's XML entries. Each draw builds its generator anew from the seed instead of
 * keeping state between calls. A missing category or name gives an empty string.
 */
#include "menus/result/ResultCheers.h"

#include "services/bytes/RandomGenerator.h"

#include <cstring>
#include <vector>

int32_t cheerCategory(int32_t newMissions, int32_t completedMissions, int32_t clonesSaved,
                      int32_t bestClones) {
    if (newMissions > 0) {
        return completedMissions;
    }
    return clonesSaved > bestClones ? 4 : 0;
}

std::string pickCheer(const XmlNode* cheers, int32_t category, uint32_t seed) {
    const std::string id = std::to_string(category);
    const XmlNode* found = nullptr;
    for (const XmlNode* node = cheers ? cheers->first_node("category") : nullptr; node;
         node = node->next_sibling("category")) {
        const char* text = xmlTextAttribute(node, "id");
        if (text && id == text) {
            found = node;
            break;
        }
    }
    std::vector<const XmlNode*> entries;
    for (const XmlNode* entry = found ? found->first_node() : nullptr; entry; entry = entry->next_sibling()) {
        // Skips nodes such as comments, which would otherwise shift the indices.
        if (entry->type() == rapidxml::node_element) {
            entries.push_back(entry);
        }
    }
    if (entries.empty()) {
        return {};
    }
    RandomGenerator random(seed);
    // The empty check above prevents a modulo by zero; with 5 entries, a raw 13 picks index 3.
    const uint32_t index = random.nextRaw() % static_cast<uint32_t>(entries.size());
    if (category == 0 && index == 0) {
        return {};
    }
    const char* name = xmlTextAttribute(entries[index], "name");
    return name ? name : "";
}
