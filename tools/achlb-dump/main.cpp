// achlb-dump FILE [ACHIEVEMENTS_XML]: prints an achievement cache file ("achlb_<user id>.bin"): its
// format, then each list's entries in file order with their state (sync state and notified bit),
// key, value and the name bytes the file holds. With the achievement definitions, each achievement
// key is followed by the id it belongs to, or by "no definition" (loading drops such an entry).
// Exits 1 when the file cannot be read, 3 when it is of another format or cut short.
#include "services/social/AchievementCache.h"
#include "services/social/AchievementKey.h"
#include "services/util/XmlText.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The ids of the definitions by key; empty when the file cannot be read.
std::map<uint32_t, std::string> definitionsByKey(const char* path) {
    std::map<uint32_t, std::string> ids;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> text((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof())
        return ids;
    text.push_back('\0');
    rapidxml::xml_document<char> document;
    std::string error;
    if (!parseXmlText(document, text.data(), &error)) {
        std::fprintf(stderr, "achlb-dump: %s is not well-formed: %s\n", path, error.c_str());
        return ids;
    }
    const rapidxml::xml_node<char>* root = document.first_node();
    for (auto* node = root ? root->first_node() : nullptr; node; node = node->next_sibling()) {
        if (node->type() != rapidxml::node_element)
            continue;
        if (const rapidxml::xml_attribute<char>* id = node->first_attribute("id"))
            ids.emplace(achievementKey(id->value()), id->value());
    }
    return ids;
}

void printList(const char* title, const std::vector<AchievementCache::FileEntry>& list,
               const std::map<uint32_t, std::string>* ids) {
    std::printf("%s: %zu entries\n", title, list.size());
    for (const AchievementCache::FileEntry& entry : list) {
        std::printf("  key 0x%08X value %d state 0x%02X (sync %d%s) name \"%s\"", entry.key, entry.value,
                    entry.state, entry.state & 0x0F,
                    (entry.state & AchievementCache::notifiedBit) ? ", notified" : "", entry.name.c_str());
        if (ids) {
            auto found = ids->find(entry.key);
            std::printf(" -> %s", found == ids->end() ? "no definition" : found->second.c_str());
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: achlb-dump FILE [ACHIEVEMENTS_XML]\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "achlb-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    AchievementCache::FileLists lists;
    if (!AchievementCache::readFile(bytes, lists)) {
        std::printf("format 0x%04X: not an achievement cache of format 2 (the game ignores it)\n",
                    lists.format);
        return 3;
    }
    std::map<uint32_t, std::string> ids;
    if (argc == 3)
        ids = definitionsByKey(argv[2]);
    std::printf("format %u, %zu bytes\n", lists.format, bytes.size());
    printList("achievements", lists.achievements, argc == 3 ? &ids : nullptr);
    printList("leaderboards", lists.leaderboards, nullptr);
    if (lists.cut) {
        std::printf("CUT SHORT: the file ends inside a list\n");
        return 3;
    }
    return 0;
}
