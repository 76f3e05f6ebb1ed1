#pragma once

// A folder of this fuzzing process's own under the system's temporary folder, for targets whose
// reader takes a file name: made on first use, removed with everything in it when the process exits
// normally (libFuzzer's end of run or the standalone runner; a crash leaves it for a look).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class FuzzTempFolder {
public:
    // The file `name` in the folder, holding `data`.
    static std::string write(const std::string& name, const void* data, size_t size) {
        const std::string path = (instance().m_path / name).string();
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        return path;
    }

    static const std::filesystem::path& path() { return instance().m_path; }

    // The folder becomes the user folder of the process ($XDG_DATA_HOME points into it): the
    // program's user files land in "Quillow/data/" and "Quillow/cache/" inside. Returns that "data/".
    static std::filesystem::path userData() {
        static const bool set = setenv("XDG_DATA_HOME", path().c_str(), 1) == 0;
        if (!set)
            std::abort();
        const std::filesystem::path data = path() / "Quillow" / "data";
        std::error_code ignored;
        std::filesystem::create_directories(data, ignored);
        return data;
    }
    // Removes everything the last run left in the user folder (kept copies of damaged files among it),
    // so that each input starts from the same empty folder.
    static void clearUserFolder() {
        std::error_code ignored;
        for (const char* sub : {"data", "cache"})
            for (const auto& entry : std::filesystem::directory_iterator(path() / "Quillow" / sub, ignored))
                std::filesystem::remove_all(entry.path(), ignored);
    }
    // The file `name` in the user folder's "data/", holding `data`.
    static void writeUserFile(const std::string& name, const void* data, size_t size) {
        const std::string file = (userData() / name).string();
        if (FILE* out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(data, 1, size, out);
            std::fclose(out);
        }
    }

private:
    FuzzTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillow-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~FuzzTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    static FuzzTempFolder& instance() {
        static FuzzTempFolder folder;
        return folder;
    }

    std::filesystem::path m_path;
};
