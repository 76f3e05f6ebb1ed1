// The free-slot and unique-name searches of the editor's level index over 500 slots: the walk over
// the elements that starts again from the first one after every match, against the index's one pass
// that collects the numbers (or names) into a set. Both give the same answers (checked before
// timing). Read the ratio of the two figures of each search.
#include "services/levels/EditorLevelIndex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kSlots = 500;

// Slots 1 to 500 written in reverse order (the walk's worst case: each candidate is found last),
// named "MY LEVEL", "MY LEVEL 1", ... "MY LEVEL 499", in the index of a temporary user folder.
EditorLevelIndex& fullIndex() {
    static EditorLevelIndex* index = [] {
        static std::string folder = (std::filesystem::temp_directory_path() / "quillow-index-bench").string();
        std::filesystem::remove_all(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        EditorLevelIndex& made = EditorLevelIndex::instance();
        made.forget();
        XmlNode* levels = made.levels();
        for (int slot = kSlots; slot >= 1; --slot) {
            XmlNode* element = made.makeLevelElement();
            made.setAttribute(element, "device_level_id", std::to_string(slot));
            const int number = slot - 1;
            made.setAttribute(element, "level_name",
                              number == 0 ? std::string("MY LEVEL") : "MY LEVEL " + std::to_string(number));
            levels->append_node(element);
        }
        return &made;
    }();
    return *index;
}

int restartingFreeSlot(EditorLevelIndex& index) {
    XmlNode* levels = index.levels();
    int candidate = 1;
    for (XmlNode* child = levels->first_node(); child;) {
        if (EditorLevelIndex::slotNumber(child) == candidate) {
            ++candidate;
            child = levels->first_node();
            continue;
        }
        child = child->next_sibling();
    }
    return candidate;
}

std::string restartingUniqueName(EditorLevelIndex& index, const std::string& base) {
    XmlNode* levels = index.levels();
    std::string candidate = base;
    int counter = 0;
    for (XmlNode* child = levels->first_node(); child;) {
        const rapidxml::xml_attribute<char>* name = child->first_attribute("level_name");
        if (name && candidate == name->value()) {
            ++counter;
            char text[256];
            std::snprintf(text, sizeof text, "%s %i", base.c_str(), counter);
            candidate = text;
            child = levels->first_node();
            continue;
        }
        child = child->next_sibling();
    }
    return candidate;
}

void checkSameAnswers() {
    EditorLevelIndex& index = fullIndex();
    if (restartingFreeSlot(index) != index.freeSlotNumber() ||
        restartingUniqueName(index, "MY LEVEL") != index.uniqueLevelName("MY LEVEL")) {
        std::fprintf(stderr, "the two searches disagree\n");
        std::abort();
    }
}

void BM_FreeSlotRestartingWalk(benchmark::State& state) {
    checkSameAnswers();
    EditorLevelIndex& index = fullIndex();
    for (auto _ : state) {
        benchmark::DoNotOptimize(restartingFreeSlot(index));
    }
}
BENCHMARK(BM_FreeSlotRestartingWalk)->Unit(benchmark::kMicrosecond);

void BM_FreeSlotOnePass(benchmark::State& state) {
    EditorLevelIndex& index = fullIndex();
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.freeSlotNumber());
    }
}
BENCHMARK(BM_FreeSlotOnePass)->Unit(benchmark::kMicrosecond);

void BM_UniqueNameRestartingWalk(benchmark::State& state) {
    checkSameAnswers();
    EditorLevelIndex& index = fullIndex();
    for (auto _ : state) {
        benchmark::DoNotOptimize(restartingUniqueName(index, "MY LEVEL"));
    }
}
BENCHMARK(BM_UniqueNameRestartingWalk)->Unit(benchmark::kMicrosecond);

void BM_UniqueNameOnePass(benchmark::State& state) {
    EditorLevelIndex& index = fullIndex();
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.uniqueLevelName("MY LEVEL"));
    }
}
BENCHMARK(BM_UniqueNameOnePass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
