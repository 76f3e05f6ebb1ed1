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
