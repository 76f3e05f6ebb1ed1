#pragma once

#include "engine/core/files/Data.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Array;
class Dictionary;

// Turns resource names into file-system paths and files into bytes. A name is
// looked up through the filename lookup dictionary, then in every search folder
// with every resolution sub-folder; the answers are cached by the name as asked.
// The resource root is the working directory; a leading "/" makes a path
// absolute. One instance per process, main thread only.
class FileUtils {
public:
    static FileUtils* instance();
    // Deletes the instance; the next instance() makes a new one.
    static void purgeFileUtils();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();
    // The whole file; no value when the name does not open as a regular file.
    virtual std::optional<Data> getFileData(const std::string& filename, const char* mode);
    // One archive member's bytes; no value on any failure. The member name is
    // compared with case.
    virtual std::optional<Data> getFileDataFromZip(const std::string& zipPath, const std::string& member);
    // The full path of a resource name, or the name itself when nothing is found.
    virtual std::string fullPathForFilename(const std::string& filename);
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(Dictionary* dictionary);
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& directories);
    virtual void addSearchResolutionsOrder(const std::string& directory);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();
    virtual void setSearchPaths(const std::vector<std::string>& paths);
    virtual void addSearchPath(const std::string& path);
    virtual void removeSearchPath(const std::string& path);
    virtual const std::vector<std::string>& getSearchPaths();
    // $XDG_DATA_HOME/Quillow/ (default ~/.local/share/Quillow/), created with its
    // parents; the program's own folder when that cannot be made.
    virtual std::string getWritablePath();
    virtual std::string writablePathAlias();
    // Folders count as existing; a relative path is taken below the resource root.
    virtual bool isFileExist(const std::string& path);
    virtual bool isAbsolutePath(const std::string& path);
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();
    virtual bool init();
    virtual std::string getNewFilename(const std::string& filename);
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);
    // The property list's root dictionary or array, owned by the caller; null when
    // the file does not yield one.
    virtual Dictionary* createDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeDictionaryToFile(Dictionary* dictionary, const std::string& fullPath);
    virtual Array* createArrayWithContentsOfFile(const std::string& filename);

    // Resolves a name that was read from a data file. Refuses (empty result) the
    // empty name, NUL, absolute names, drive prefixes and ".." segments, and any
    // result that does not lie inside a search folder or the writable folder once
    // links and the lookup dictionary are followed.
    // Without `besideFile` the name is looked up like any resource name, and the
    // result is also empty when nothing is found. With it (the path of the data
    // file the name was read from) the name is taken in that file's folder, found
    // or not, as fullPathFromRelativeFile gives it.
    std::string resolveDataName(const std::string& name, const std::string& besideFile = {});

    // A name as the file system takes it: backslashes from data written on
    // Windows become "/".
    static std::string systemPath(const std::string& name);

protected:
    FileUtils() = default;

private:
    std::string normaliseFolder(const std::string& path);
    std::string findIgnoringCase(const std::string& name);

    Dictionary* m_filenameLookupDictionary = nullptr;
    std::vector<std::string> m_searchResolutionsOrder;
    std::vector<std::string> m_searchPaths;
    std::string m_defaultResourceRoot;
    std::map<std::string, std::string> m_fullPathCache;
    std::set<std::string> m_caseFallbackLogged;
};

} // namespace engine
