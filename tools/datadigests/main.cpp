// datadigests: records the SHA-512 digests of the data folder's files for the start-up data check.
//
//   datadigests <output> <root> [<name>...]
//
// Hashes <root>/<name> for every name and writes the entries, in byte order of the names, as
// C++ initialiser lines {"name", "digest"}, which the data check compiles in. The output is
// rewritten only when it changes.
#include "services/digest/HashError.h"
#include "services/digest/Sha512Hasher.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

// Names go into a C++ string literal: plain printable characters only.
bool isPlainName(const std::string& name) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: datadigests <output> <root> [<name>...]\n");
        return 2;
    }
    const std::string output = argv[1];
    std::string root = argv[2];
    if (!root.empty() && root.back() != '/')
        root += '/';

    Sha512Hasher hasher;
    std::map<std::string, std::string> digests;
    for (int i = 3; i < argc; ++i) {
        std::string name = argv[i];
        if (!isPlainName(name)) {
            std::fprintf(stderr, "datadigests: unusable file name \"%s\"\n", name.c_str());
            return 1;
        }
        try {
            digests[name] = hasher.hashFile(root + name);
        } catch (const HashError& error) {
            std::fprintf(stderr, "datadigests: %s\n", error.what());
            return 1;
        }
    }

    std::ostringstream text;
    text << "// Written by tools/datadigests; do not edit.\n";
    for (const auto& [name, digest] : digests)
        text << "{\"" << name << "\", \"" << digest << "\"},\n";

    std::ifstream existing(output, std::ios::binary);
    if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == text.str())
        return 0;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out) {
        std::fprintf(stderr, "datadigests: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
