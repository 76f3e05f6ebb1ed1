// The progress report that follows every written save, on a full level database (4 story packs of
// 40 levels, 4 co-op packs of 12, 4 multiplayer levels) with 40 downloaded levels in 5 packs, and a
// save that holds a record for every one of them. Every question walks the level lists afresh.
// Compare within one run: a save without level lists (the file alone) against the same save with
// them (the file, the leaderboard scores and the achievement recount), and the two parts of the
// report alone.

#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/social/AchievementCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const stages[] = {"dawn", "day", "dusk", "night"};

// Packs from firstPack on, each with four stages of levelsPerStage levels numbered from firstId on.
std::string packs(int firstPack, int count, int levelsPerStage, int& nextId) {
    std::string text;
    for (int pack = firstPack; pack < firstPack + count; ++pack) {
        text += "<pack id=\"" + std::to_string(pack) + "\">";
        for (const char* stage : stages) {
            text += std::string("<") + stage + ">";
            for (int i = 0; i < levelsPerStage; ++i)
                text += "<level id=\"" + std::to_string(nextId++) + "\"/>";
            text += std::string("</") + stage + ">";
        }
        text += "</pack>";
    }
    return text;
}

struct Lists {
    std::string levels;
    std::string online;
    rapidxml::xml_document<char> onlineDocument;
    int lastId = 0;

    Lists() {
        int id = 1;
        levels = "<levels><sp_levels>" + packs(0, 4, 10, id) + "</sp_levels><coop_levels>" +
                 packs(0, 4, 3, id) + "</coop_levels><mp_levels>" + packs(0, 1, 1, id) +
                 "</mp_levels></levels>";
        online = "<online_levels><sp_levels>" + packs(4, 5, 2, id) + "</sp_levels></online_levels>";
        lastId = id - 1;
    }
    // The parser writes into the text it reads: each install parses fresh copies.
    std::string levelsText;
    std::string onlineText;

    void install() {
        levelsText = levels;
        onlineText = online;
        levelsDocument.clear();
        levelsDocument.parse<0>(levelsText.data());
        onlineDocument.clear();
        onlineDocument.parse<0>(onlineText.data());
        setOnlineLevelsProvider([this] { return rootElement(&onlineDocument); });
    }
    static void remove() {
        setOnlineLevelsProvider(nullptr);
        levelsDocument.clear();
    }
};

Lists& lists() {
    static Lists made;
    return made;
}

// Every level completed, most with missions, clones and a best time; statistics everywhere.
void fill(SaveManager& manager, int lastId) {
    for (int id = 1; id <= lastId; ++id) {
        SaveLevelRecord record;
        record.flags = static_cast<uint8_t>(levelCompleted | levelPlayed | (id % 3 ? levelMission1 : 0) |
                                            (id % 5 ? levelOneTry | levelWithoutSkip : 0));
        record.bestClones = static_cast<uint8_t>(id % 17);
        record.bestTime = 600u + static_cast<uint32_t>(id);
        manager.setLevelRecord(id, record);
    }
    SaveStatsRecord stats;
    for (uint32_t& counter : stats.counters)
        counter = 77;
    manager.setStats(stats);
}

class TempDataHome {
public:
    TempDataHome()
        : m_folder((std::filesystem::temp_directory_path() / "quillow-progress-bench-XXXXXX").string()) {
        m_made = mkdtemp(m_folder.data()) != nullptr;
        if (m_made)
            setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    ~TempDataHome() {
        if (m_made)
            std::filesystem::remove_all(m_folder);
    }
    bool made() const { return m_made; }

private:
    std::string m_folder;
    bool m_made = false;
};

// A save that writes the file; with range(0) set, over the full level lists, so that the report
// after it walks them (the cache takes every score and progress value).
void BM_SaveWithProgressReport(benchmark::State& state) {
    TempDataHome home;
    if (!home.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    AchievementCache cache;
    theAchievementCache = &cache;
    if (state.range(0))
        lists().install();
    SaveManager manager;
    fill(manager, lists().lastId);
    for (auto _ : state) {
        manager.markDirty();
        benchmark::DoNotOptimize(manager.save());
    }
    Lists::remove();
    theAchievementCache = nullptr;
}

void BM_SubmitLeaderboardScores(benchmark::State& state) {
    AchievementCache cache;
    theAchievementCache = &cache;
    lists().install();
    SaveManager manager;
    fill(manager, lists().lastId);
    for (auto _ : state)
        manager.submitLeaderboardScores();
    Lists::remove();
    theAchievementCache = nullptr;
}

void BM_RecountAchievements(benchmark::State& state) {
    AchievementCache cache;
    theAchievementCache = &cache;
    lists().install();
    SaveManager manager;
    fill(manager, lists().lastId);
    for (auto _ : state)
        manager.recountAchievements();
    Lists::remove();
    theAchievementCache = nullptr;
}

} // namespace

BENCHMARK(BM_SaveWithProgressReport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitLeaderboardScores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecountAchievements)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
