#pragma once

// The progress the main-menu tests start from: a level list of our own with enough story levels
// for the late backdrops (pack 0 holds ids 1001 to 1090 over its four times of day, pack 3 one
// level, the co-op list two levels), and a save manager set to a row of progress. The save lives
// in a data folder of the test's own.
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"

#include <cstdint>
#include <string>
#include <vector>

struct FrontProgressRow {
    int32_t lastPack = 0;
    int32_t completed = 0;      // story levels completed, from id 1001 on
    bool packThreeNew = false;  // pack 3 newly opened for single play
    int32_t unfinishedLast = 0; // the last level played, left unfinished (0: none)
    int32_t coopCompleted = 0;  // co-op levels completed
    int32_t eggs = 0;           // missions completed, on the first completed levels
};

class FrontProgress {
public:
    static constexpr int32_t kStoryLevels = 90;

    FrontProgress() {
        std::string text = "<levels><sp_levels><pack id=\"0\">";
        const char* times[4] = {"dawn", "day", "dusk", "night"};
        int32_t id = 1001;
        for (const char* time : times) {
            text += std::string("<") + time + ">";
            for (int32_t i = 0; i < kStoryLevels / 4 + (time == times[0] ? kStoryLevels % 4 : 0); ++i)
                text += "<level id=\"" + std::to_string(id++) + "\"/>";
            text += std::string("</") + time + ">";
        }
        text += "</pack><pack id=\"3\"><dawn><level id=\"3001\"/></dawn></pack></sp_levels>"
                "<coop_levels><pack id=\"0\"><dawn><level id=\"2001\"/><level id=\"2002\"/></dawn></pack>"
                "</coop_levels><mp_levels/></levels>";
        m_text.assign(text.begin(), text.end());
        m_text.push_back('\0');
        levelsDocument.clear();
        levelsDocument.parse<0>(m_text.data());
    }
    ~FrontProgress() {
        SaveManager::instance().reset();
        levelsDocument.clear();
    }
    FrontProgress(const FrontProgress&) = delete;
    FrontProgress& operator=(const FrontProgress&) = delete;

    static void apply(const FrontProgressRow& row) {
        SaveManager& save = SaveManager::instance();
        save.reset();
        for (int32_t i = 0; i < row.completed; ++i) {
            SaveLevelRecord record;
            record.flags = levelCompleted | levelPlayed;
            if (i < row.eggs)
                record.flags |= levelMission1;
            record.bestClones = 3;
            save.setLevelRecord(1001 + i, record);
        }
        for (int32_t i = 0; i < row.coopCompleted; ++i) {
            SaveLevelRecord record;
            record.flags = levelCompleted | levelMission1 | levelMission2;
            record.bestClones = 7;
            save.setLevelRecord(2001 + i, record);
        }
        save.setLastPack(row.lastPack);
        if (row.packThreeNew)
            save.markPackNew(3, false);
        if (row.unfinishedLast > 0)
            save.setLastLevel(row.unfinishedLast);
    }

private:
    TempTree m_tree;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_tree.path("xdg").c_str()};
    std::vector<char> m_text;
};
