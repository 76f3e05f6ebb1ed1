// Runs one fuzz target once over given files and folders (every regular file in a folder, sorted), so
// that the seed corpus and the regression inputs run as an ordinary test without libFuzzer:
//   fuzz_corpus_runner <target> <file or folder>...
// The target's initialiser, when it has one, sees the arguments that the target's own program would
// have: the program's name and the files and folders.
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    const FuzzTarget* target = argc > 1 ? findFuzzTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\n", argv[0]);
        if (argc > 1)
            std::fprintf(stderr, "no fuzz target named \"%s\"\n", argv[1]);
        return 1;
    }
    // The target's name leaves the arguments.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (target->initialize)
        target->initialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Empty input gets a valid pointer, as libFuzzer gives.
        static const uint8_t none = 0;
        target->testOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}
