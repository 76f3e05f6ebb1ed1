#pragma once

#include "tests/support/TempTree.h"
#include "tests/support/WaveWriter.h"

#include <filesystem>
#include <string>

// A data folder holding the small sound project of tests/fixtures/audio (every event plays
// "tone.wav", no pitch curves, so a voice's pitch is what the game set) and its sample.
class SoundFixtureFolder {
public:
    SoundFixtureFolder() {
        tree.makeFolder("audio");
        std::filesystem::copy_file(std::string(QUILLOW_FIXTURES) + "/audio/QuillowSoundEvents.json",
                                   tree.path("audio/QuillowSoundEvents.json"));
        writeWave(tree.path("audio/tone.wav"), sineTone(0.1));
    }
    TempTree tree;
};
