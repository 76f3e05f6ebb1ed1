/*
 * Finds, reads and writes files by the names that game data uses. fullPathForFilename() is the
 * centre: it maps a name through the lookup dictionary, tries each search path with each
 * resolution directory, falls back to ignoring case, and caches what it finds. The readers of raw
 * data and property lists resolve their names through it, while resolveDataName() also confines
 * the result to known folders. One shared instance holds the search lists, the cache and the
 * lookup dictionary; instance() creates it and runs init() before anyone can use it.
 */
#include "engine/core/files/FileUtils.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/DictMaker.h"
#include "engine/core/files/PropertyListWriter.h"
#include "engine/core/files/SAXParser.h"
#include "engine/core/files/ZipUtils.h"

#include <dirent.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace engine {

namespace fs = std::filesystem;

namespace {

FileUtils* s_instance = nullptr;
bool s_popupNotify = true;

// The working directory with a trailing "/", taken when the file utilities are made (a purge
// followed by a change of folder gives a new root).
std::string resourceRootPath() {
    std::error_code error;
    std::string path = fs::current_path(error).string();
    if (error || path.empty())
        return std::string("./");
    if (path.back() != '/')
        path += '/';
    return path;
}

// Where the writable folder belongs, without creating it; empty when neither
// $XDG_DATA_HOME nor $HOME gives an absolute folder.
std::string writableFolderCandidate() {
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && dataHome[0] == '/')
        base = dataHome;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return {};
    // Leaves exactly one "/" before the folder name added below. A base of "/" becomes empty here
    // and the result still starts at the root.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/Quillow/";
}

std::string programFolder() {
    std::error_code error;
    // On Linux this link points to the running executable, so the folder does not depend on where
    // the program was started from.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return resourceRootPath();
    std::string folder = program.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Whether a name on disk and a wanted name of the same length differ at most in case.
bool equalIgnoringCase(const char* onDisk, const std::string& wanted) {
    // Reads wanted.size() characters from onDisk, so the caller must have compared the lengths
    // first. The casts matter because std::tolower is undefined for negative char values.
    return std::equal(wanted.begin(), wanted.end(), onDisk, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The entries of `folder` called `name`: the exact one first, then those that
// differ only in case, in byte order.
// Every name the data asks for and does not have (optional layouts, say) lists the folders on its
// way, so the listing reads the entries' names in place and compares only those of the name's
// length: a path object and a string for each entry made this most of the cost of a missed name.
std::vector<std::string> matchesIgnoringCase(const std::string& folder, const std::string& name) {
    std::vector<std::string> matches;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const char* entryName = entry->d_name;
            // The exact name is left out here because it is put in front below; otherwise it would
            // be listed twice.
            if (std::strlen(entryName) == name.size() && name.compare(entryName) != 0 &&
                equalIgnoringCase(entryName, name))
                matches.emplace_back(entryName);
        }
        closedir(listing);
    }
    // readdir gives entries in no fixed order; sorting makes the same file win on every machine.
    std::sort(matches.begin(), matches.end());
    std::error_code error;
    if (fs::exists(folder + name, error))
        matches.insert(matches.begin(), name);
    return matches;
}

// The first existing path `folder` + parts[i] + "/" + parts[i + 1] ..., where each
// part may differ in case from the entry on disk; empty when there is none.
std::string walkIgnoringCase(const std::string& folder, const std::vector<std::string>& parts, size_t i) {
    for (const std::string& match : matchesIgnoringCase(folder, parts[i])) {
        if (i + 1 == parts.size())
            return folder + match;
        // A match may be a dead end, so the search goes on with the next one: for "data/a.png"
        // with folders "DATA" and "Data" on disk, "DATA" is tried first and "Data" follows if it
        // holds no such file.
        std::string found = walkIgnoringCase(folder + match + "/", parts, i + 1);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string walkIgnoringCase(const std::string& base, const std::string& relative) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        // Skips empty parts, so "a//b/" gives "a" and "b".
        if (end > start)
            parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts.empty() ? std::string() : walkIgnoringCase(base, parts, 0);
}

// The folder with links and "." / ".." resolved, as far as it exists.
fs::path canonicalFolder(std::string folder) {
    // A trailing "/" would count as an empty last element of the path. The root folder "/" itself
    // is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    fs::path result = fs::weakly_canonical(folder, error);
    return error ? fs::path() : result;
}

bool isInside(const fs::path& target, const fs::path& folder) {
    if (folder.empty())
        return false;
    // Compares whole path elements, so both paths must already have their links resolved. Against
    // "/data", "/data/ui/a.png" gives "ui/a.png" and is inside, while "/database/x" gives
    // "../database/x" and is not, though its text starts the same. The folder itself gives "." and
    // counts as inside.
    fs::path relative = target.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

FileUtils* FileUtils::instance() {
    if (!s_instance) {
        s_instance = new FileUtils();
        s_instance->init();
    }
    return s_instance;
}

void FileUtils::purgeFileUtils() {
    // Search paths, cache and lookup dictionary go with the instance, and pointers obtained from
    // instance() earlier become invalid. The next call to instance() starts again from the
    // defaults.
    delete s_instance;
    s_instance = nullptr;
}

FileUtils::~FileUtils() {
    if (m_filenameLookupDictionary)
        m_filenameLookupDictionary->release();
}

bool FileUtils::init() {
    m_defaultResourceRoot = resourceRootPath();
    m_searchPaths = {m_defaultResourceRoot};
    // The empty resolution directory stands for the search path itself; with an empty list the
    // search loops would try nothing.
    m_searchResolutionsOrder = {""};
    return true;
}

std::string FileUtils::systemPath(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void FileUtils::purgeCachedEntries() {
    // Cached paths are returned without looking at the disk again, so this is needed when files
    // have moved or gone.
    m_fullPathCache.clear();
}

std::optional<Data> FileUtils::getFileData(const std::string& filename, const char* mode) {
    // Only reading modes: a write mode here would empty the file.
    if (!mode || mode[0] != 'r')
        return std::nullopt;
    // A name that was not found comes back as it was given, perhaps with backslashes, so the
    // separators are converted after the search.
    std::string path = systemPath(fullPathForFilename(filename));
    // fullPathForFilename() hands back a name with a NUL unchanged, and fopen would open whatever
    // the part before it names.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        return std::nullopt;
    std::optional<Data> data;
    struct stat info;
    // fopen can open a folder for reading on Linux, and a pipe has no length to seek to, so only
    // regular files go on.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        std::vector<uint8_t> bytes;
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
            resizeBytes(bytes, static_cast<size_t>(length))) {
            // A text mode may read fewer bytes than the file holds.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
            data.emplace(std::move(bytes));
        }
    }
    std::fclose(file);
    return data;
}

std::optional<Data> FileUtils::getFileDataFromZip(const std::string& zipPath, const std::string& member) {
    if (zipPath.empty() || member.empty())
        return std::nullopt;
    unzFile archive = unzOpen(systemPath(zipPath).c_str());
    if (!archive)
        return std::nullopt;
    std::optional<Data> data;
    unz_file_info info;
    // The 1 asks for an exact-case match. The size stated by the archive is tested against the
    // limit before a buffer of that size is allocated.
    if (unzLocateFile(archive, member.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size <= kInflateLimit && unzOpenCurrentFile(archive) == UNZ_OK) {
        std::vector<uint8_t> bytes;
        const bool allocated = resizeBytes(bytes, info.uncompressed_size);
        // The -1 marks a failed allocation as a failed read, so the member and the archive are
        // still closed below.
        int read =
            allocated ? unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size())) : -1;
        // Closing after the whole member was read also checks its CRC.
        int closed = unzCloseCurrentFile(archive);
        // A short read or a failed close gives no data at all, never part of the member.
        if (read >= 0 && static_cast<size_t>(read) == bytes.size() && closed == UNZ_OK)
            data.emplace(std::move(bytes));
    }
    unzClose(archive);
    return data;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    // The file system would read a name only up to a NUL.
    if (isAbsolutePath(filename) || filename.find('\0') != std::string::npos)
        return filename;
    auto cached = m_fullPathCache.find(filename);
    if (cached != m_fullPathCache.end())
        return cached->second;

    // The lookup dictionary is asked with the name as given, before the separators are converted.
    // The cache is also keyed by the given name, so its entries hold only as long as the same
    // dictionary is in use.
    const std::string name = systemPath(getNewFilename(filename));
    // The search path counts more than the resolution: paths A/ and B/ with resolutions hd/ and ""
    // are tried as A/hd/, A/, B/hd/, B/.
    for (const std::string& searchPath : m_searchPaths) {
        for (const std::string& resolution : m_searchResolutionsOrder) {
            std::string path = getPathForFilename(name, resolution, searchPath);
            if (!path.empty()) {
                m_fullPathCache[filename] = path;
                return path;
            }
        }
    }

    // Data made on Windows may name files in another case than they have on disk.
    std::string path = findIgnoringCase(name);
    if (!path.empty()) {
        // insert() reports true only for a new name, so each name is logged once, even if the
        // cache is cleared and the search runs again.
        if (m_caseFallbackLogged.insert(filename).second)
            engineLog("FileUtils: \"%s\" was found as \"%s\" only by ignoring case", filename.c_str(),
                      path.c_str());
        m_fullPathCache[filename] = path;
        return path;
    }
    // A miss is not cached, so a file created later can be found. Getting the same name back is
    // how resolveDataName() recognises a miss.
    return filename;
}

std::string FileUtils::findIgnoringCase(const std::string& name) {
    for (const std::string& searchPath : m_searchPaths) {
        for (const std::string& resolution : m_searchResolutionsOrder) {
            // The resolution directory is part of the walk, so its case is ignored as well; the
            // search path must match exactly.
            std::string path = walkIgnoringCase(searchPath, resolution + name);
            if (!path.empty())
                return path;
        }
    }
    return {};
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    if (filename.empty())
        return;
    Dictionary* file = Dictionary::createWithContentsOfFileNoAutorelease(filename);
    if (!file)
        return;
    if (auto* metadata = dynamic_cast<Dictionary*>(file->objectForKey("metadata"))) {
        Object* version = metadata->objectForKey("version");
        int number = 0;
        // Property lists read through DictMaker hold numbers as String, so both that and Integer
        // are accepted. Any other type leaves the number at 0 and the file is ignored.
        if (auto* text = dynamic_cast<String*>(version))
            number = text->toInt();
        else if (auto* integer = dynamic_cast<Integer*>(version))
            number = integer->value;
        if (number == 1)
            setFilenameLookupDictionary(dynamic_cast<Dictionary*>(file->objectForKey("filenames")));
    }
    // Must come after the lookup dictionary was set: it belongs to this file's dictionary and
    // needs its own reference before the owner lets go.
    file->release();
}

void FileUtils::setFilenameLookupDictionary(Dictionary* dictionary) {
    // The cached paths were found through the previous dictionary's names.
    m_fullPathCache.clear();
    assignRetained(m_filenameLookupDictionary, dictionary);
}

// Puts the mapped name into the folder of relativeFile without searching or checking that it
// exists: "a.png" beside "ui/menu.plist" gives "ui/a.png". The folder keeps its separator, and is
// empty when relativeFile has none.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    size_t slash = relativeFile.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& directories) {
    m_fullPathCache.clear();
    m_searchResolutionsOrder.clear();
    bool emptyGiven = false;
    for (std::string directory : directories) {
        if (directory.empty())
            emptyGiven = true;
        else if (directory.back() != '/')
            directory += '/';
        m_searchResolutionsOrder.push_back(directory);
    }
    // Keeps the plain search path as the last choice unless the caller gave it a place: {"hd"}
    // becomes {"hd/", ""}.
    if (!emptyGiven)
        m_searchResolutionsOrder.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& directory) {
    m_searchResolutionsOrder.push_back(directory);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() {
    return m_searchResolutionsOrder;
}

std::string FileUtils::normaliseFolder(const std::string& path) {
    // Relative folders are placed under the resource root, so an empty path gives the root itself.
    // The closing "/" is relied on when names are simply appended.
    std::string folder = isAbsolutePath(path) ? path : m_defaultResourceRoot + path;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_fullPathCache.clear();
    m_searchPaths.clear();
    bool rootGiven = false;
    for (const std::string& path : paths) {
        std::string folder = normaliseFolder(path);
        if (folder == m_defaultResourceRoot)
            rootGiven = true;
        m_searchPaths.push_back(folder);
    }
    // The resource root stays searchable even if the caller left it out, but after the folders
    // given.
    if (!rootGiven)
        m_searchPaths.push_back(m_defaultResourceRoot);
}

void FileUtils::addSearchPath(const std::string& path) {
    m_searchPaths.push_back(normaliseFolder(path));
}

void FileUtils::removeSearchPath(const std::string& path) {
    // Normalised in the same way as when it was added, so the caller can pass the same spelling
    // again.
    auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), normaliseFolder(path));
    if (it != m_searchPaths.end())
        m_searchPaths.erase(it);
}

const std::vector<std::string>& FileUtils::getSearchPaths() {
    return m_searchPaths;
}

std::string FileUtils::getWritablePath() {
    // The folder in use is logged once, and again only when it changes, so that a user whose
    // $XDG_DATA_HOME cannot be used learns where the settings and progress went.
    static std::string logged;
    auto report = [](const std::string& folder, const std::string& reason) {
        if (folder + reason == logged)
            return;
        logged = folder + reason;
        if (reason.empty())
            engineLog("User files are kept in %s", folder.c_str());
        else
            engineLog("User files are kept in %s: %s", folder.c_str(), reason.c_str());
    };
    std::string folder = writableFolderCandidate();
    std::string reason;
    if (folder.empty()) {
        reason = "neither $XDG_DATA_HOME nor $HOME is an absolute path";
    } else {
        std::error_code error;
        fs::create_directories(folder, error);
        // Asks the disk because create_directories returns false for a folder that already exists,
        // which is the usual case.
        if (fs::is_directory(folder, error)) {
            report(folder, {});
            return folder;
        }
        reason = folder + " cannot be made" + (error ? " (" + error.message() + ")" : std::string());
    }
    std::string fallback = programFolder();
    report(fallback, reason);
    return fallback;
}

std::string FileUtils::writablePathAlias() {
    return getWritablePath();
}

bool FileUtils::isFileExist(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    // Holds for folders as well as files. A relative path is looked up under the resource root
    // only, not in the search paths.
    return fs::exists(isAbsolutePath(path) ? path : m_defaultResourceRoot + path, error);
}

bool FileUtils::isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

void FileUtils::setPopupNotify(bool notify) {
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() {
    return s_popupNotify;
}

std::string FileUtils::getNewFilename(const std::string& filename) {
    if (!m_filenameLookupDictionary)
        return filename;
    auto* replacement = dynamic_cast<String*>(m_filenameLookupDictionary->objectForKey(filename));
    // A replacement that is missing, empty or not a String leaves the name as it was.
    return replacement && replacement->length() > 0 ? replacement->str() : filename;
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    size_t slash = filename.rfind('/');
    // The resolution directory goes before the name's own folder: "ui/a.png" with "hd/" under
    // "/data/" is looked for as "/data/hd/ui/a.png".
    std::string folder = searchPath + resolutionDirectory;
    std::string bareName = filename;
    if (slash != std::string::npos) {
        folder += filename.substr(0, slash + 1);
        bareName = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(folder, bareName);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) {
    std::string path = directory + filename;
    // The empty string tells fullPathForFilename() to try the next folder.
    return isFileExist(path) ? path : std::string();
}

Dictionary* FileUtils::createDictionaryWithContentsOfFile(const std::string& filename) {
    // Declared before the parser so that it is destroyed after it, since the parser is given its
    // address. Null comes back when no dictionary was opened; otherwise the caller owns one
    // reference.
    DictMaker maker(SAXResult::Dictionary);
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&maker);
    parser.parseFile(fullPathForFilename(filename));
    return maker.takeRootDictionary();
}

Array* FileUtils::createArrayWithContentsOfFile(const std::string& filename) {
    DictMaker maker(SAXResult::Array);
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&maker);
    parser.parseFile(fullPathForFilename(filename));
    return maker.takeRootArray();
}

bool FileUtils::writeDictionaryToFile(Dictionary* dictionary, const std::string& fullPath) {
    return writePropertyList(dictionary, systemPath(fullPath));
}

// Turns a name found in data into a path, or into an empty string when it is refused or leads
// outside the writable folder and the search paths. The text of the name is checked first, then
// the place it really leads to. With besideFile the name is taken relative to that file; without
// it the usual search applies.
std::string FileUtils::resolveDataName(const std::string& name, const std::string& besideFile) {
    if (name.empty() || name.find('\0') != std::string::npos)
        return {};
    const std::string path = systemPath(name);
    // Refuses absolute names and Windows drive prefixes such as "C:". path[0] exists because an
    // empty name was turned away above.
    if (path[0] == '/' ||
        (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'))
        return {};
    for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        // Compares whole parts, so "a/../b" is refused while "a..b" passes.
        if (path.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }

    std::string full;
    if (besideFile.empty()) {
        full = fullPathForFilename(name);
        // Absolute names were refused above, so an unchanged name can only mean that the search
        // failed.
        if (full == name)
            return {}; // not found
    } else {
        full = fullPathFromRelativeFile(name, besideFile);
    }
    // The lookup dictionary and links inside the tree may still lead elsewhere.
    std::error_code error;
    // weakly_canonical resolves links as far as the path exists, so a name beside another file can
    // be judged even if its own file is absent.
    fs::path target = fs::weakly_canonical(systemPath(full), error);
    if (error)
        return {};
    // Uses the candidate and not getWritablePath(), which would create the folder as a side effect
    // of a check.
    if (isInside(target, canonicalFolder(writableFolderCandidate())))
        return full;
    // The canonical form serves only for the comparison; the caller gets the path as it was found.
    for (const std::string& searchPath : m_searchPaths)
        if (isInside(target, canonicalFolder(searchPath)))
            return full;
    return {};
}

} // namespace engine
