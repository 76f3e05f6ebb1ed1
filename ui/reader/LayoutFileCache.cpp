/*
 * Keeps the bytes of layout files in a map keyed by name; the path is used only on a miss.
 * Preloading stores under the name with its suffix, so a preloaded "menu" is found as "menu.ccbi"
 * and not as "menu".
 */
#include "ui/reader/LayoutFileCache.h"

#include "engine/core/files/FileUtils.h"

#include <map>

namespace engine::ui {

namespace {

std::map<std::string, std::vector<unsigned char>>& cache() {
    static std::map<std::string, std::vector<unsigned char>> files;
    return files;
}

size_t diskReads = 0;

} // namespace

std::string layoutFileName(const std::string& name) {
    static const std::string suffix = ".ccbi";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name;
    return name + suffix;
}

const std::vector<unsigned char>& layoutFileBytes(const std::string& name, const std::string& path) {
    auto found = cache().find(name);
    if (found != cache().end())
        return found->second;
    std::vector<unsigned char> bytes;
    if (!path.empty()) {
        // Counted before the read, so a failed attempt counts too.
        ++diskReads;
        if (std::optional<Data> data = FileUtils::instance()->getFileData(path, "rb"))
            bytes = data->takeBytes();
    }
    // Map entries do not move when others are added, so the returned reference stays valid until
    // the cache is cleared.
    return cache().emplace(name, std::move(bytes)).first->second;
}

void preloadLayoutFile(const std::string& name) {
    if (name.empty())
        return;
    const std::string file = layoutFileName(name);
    if (cache().count(file) == 0)
        layoutFileBytes(file, FileUtils::instance()->fullPathForFilename(file));
}

size_t layoutFileDiskReads() {
    return diskReads;
}

void clearLayoutFileCache() {
    cache().clear();
    diskReads = 0;
}

} // namespace engine::ui
