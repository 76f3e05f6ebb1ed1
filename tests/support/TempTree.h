#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in
// it when the tree goes. Paths are given relative to it.
class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillow-XXXXXX").string();
        root = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TempTree() {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::string path(const std::string& relative) const { return root + relative; }

    // Writes the bytes, making the parent folders; returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

    std::string makeFolder(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }

    static std::string read(const std::string& fullPath) {
        std::ifstream in(fullPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root; // ends in "/"
};
