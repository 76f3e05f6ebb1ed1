#pragma once

// The main menu's roads in the whole program, from a save whose last level played is level 1,
// finished. The screen is small (640 × 360) unless a road looks at a picture's detail: the software
// renderer's time per frame grows with the pixels drawn, and the sanitizer pass pays it on every frame.
#include "tests/app/gpu/ProgramRunFixture.h"

#include "save/format/SaveLevelRecord.h"

#include <iterator>

class MenuRoadFixture : public ProgramRunFixture {
public:
    static constexpr int32_t kRight = 79;
    static constexpr int32_t kLeft = 80;
    static constexpr int32_t kDown = 81;
    static constexpr int32_t kUp = 82;
    static constexpr int32_t kEnter = 40;
    static constexpr int32_t kEscape = 41;

protected:
    // The program runs full screen on a screen of this size.
    MenuRoadFixture(int width = 640, int height = 360) : ProgramRunFixture(width, height, "menu-") {}

    void SetUp() override {
        ProgramRunFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The intro was seen; level 1 was the last one played, and finished.
        SaveData data;
        data.global.introShown = 1;
        data.global.lastLevel = 1;
        SaveLevelRecord first;
        first.flags = levelCompleted | levelPlayed;
        data.levels[1] = first;
        writeSave(data);
    }

    bool readSave(SaveData& data) {
        std::ifstream in(folder / "Quillow" / "data" / "save_1.bin", std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return false;
        const SaveReadResult result = readSaveFile(bytes, data);
        return !result.wrongMagic && !result.checksumFailed;
    }
    // A file of the user folder ("services.ini", "data/...").
    void writeUserFile(const std::string& name, const std::string& text) {
        std::ofstream(folder / "Quillow" / name, std::ios::binary | std::ios::trunc) << text;
    }

    int run(std::vector<Step> steps, bool endWhenDone) { return runProgram(std::move(steps), endWhenDone); }

    static Step press(const std::string& what, int32_t scancode) {
        return {what, [] { return true; }, [scancode] { key(scancode, true); }};
    }
    static Step lift(int32_t scancode) {
        return {"release", [] { return true; }, [scancode] { key(scancode, false); }};
    }
    // A press and a release of the key, a frame apart.
    static void tap(std::vector<Step>& steps, const std::string& what, int32_t scancode) {
        steps.push_back(press(what, scancode));
        steps.push_back(lift(scancode));
    }
};
