// Smoke tests of the OpenAL Soft mixer: its "wave" output writes what would be heard into a file,
// which sox measures.
#include "platform/AudioEvents.h"
#include "platform/OpenAlAudioBackend.h"

#include "tests/support/TempTree.h"
#include "tests/support/WaveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace platform;

namespace {

const char* const kWaveProject = R"({
  "project": "Smoke",
  "categories": ["master"],
  "groups": [{"path": "G", "events": [
    {"name": "flat", "sample": "tone.wav", "projectId": 1, "loop": true},
    {"name": "placed", "sample": "tone.wav", "projectId": 2, "loop": true, "3d": {"minDistance": 1, "maxDistance": 100}}
  ]}]
})";

// OpenAL Soft reads its configuration once per process, so every test here shares one wave file,
// rewritten by each device that opens.
const TempTree& waveTree() {
    static TempTree tree;
    static bool written = [] {
        tree.write("alsoft.conf",
                   "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\nhrtf = false\n"
                   "[wave]\nfile = " +
                       tree.path("out.wav") + "\n");
        setenv("ALSOFT_CONF", tree.path("alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return true;
    }();
    (void)written;
    return tree;
}

// The RMS amplitude of one channel (1 left, 2 right) as sox's "stat" gives it; -1 when sox fails.
double channelRms(const std::string& file, int channel) {
    std::string command = "sox '" + file + "' -n remix " + std::to_string(channel) + " stat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    char line[256];
    double rms = -1.0;
    while (fgets(line, sizeof line, pipe)) {
        if (std::string(line).rfind("RMS     amplitude:", 0) == 0)
            rms = std::atof(line + 18);
    }
    pclose(pipe);
    return rms;
}

// Plays one event for half a second through a fresh device and closes it, which completes the file.
std::string playThroughWave(int32_t eventId, const AudioVector& position) {
    const TempTree& tree = waveTree();
    writeWave(tree.path("tone.wav"), sineTone(0.5));
    {
        EventSystem system([](const LowLevelSettings& settings) -> std::unique_ptr<AudioBackend> {
            return OpenAlAudioBackend::open(settings.rate);
        });
        system.setSoftwareFormat(44100, 0);
        if (system.init(64) != AudioResult::Ok)
            return {};
        system.setMediaPath(tree.root);
        EXPECT_EQ(system.load(kWaveProject, strlen(kWaveProject)), AudioResult::Ok);
        AudioVector listener{0.0f, 0.0f, -8.0f}, still, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
        system.set3DListenerAttributes(0, &listener, &still, &forward, &up);
        EventHandle event;
        EXPECT_EQ(system.project()->getEventByProjectID(eventId, EventMode::Default, &event),
                  AudioResult::Ok);
        system.set3DAttributes(event, &position, &still);
        EXPECT_EQ(system.start(event), AudioResult::Ok);
        // The mixer writes on a thread of its own at the pace of the clock: half a second, then
        // until a quarter second of sound is in the file however busy the machine is.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const uintmax_t quarterSecond = 44 + 44100 / 4 * 2 * 2;
        std::error_code error;
        for (int wait = 0;
             wait < 600 && std::filesystem::file_size(tree.path("out.wav"), error) < quarterSecond; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        system.update();
    }
    return tree.path("out.wav");
}

TEST(OpenAlWaveTest, AStartedEventIsHeard) {
    std::string file = playThroughWave(1, AudioVector{});
    ASSERT_FALSE(file.empty()) << "OpenAL Soft's wave output did not open";
    double left = channelRms(file, 1);
    double right = channelRms(file, 2);
    EXPECT_GT(left, 0.01);
    EXPECT_GT(right, 0.01);
}

TEST(OpenAlWaveTest, AnEventPlacedToTheRightIsLouderOnTheRight) {
    std::string file = playThroughWave(2, AudioVector{6.0f, 0.0f, 0.0f});
    ASSERT_FALSE(file.empty()) << "OpenAL Soft's wave output did not open";
    double left = channelRms(file, 1);
    double right = channelRms(file, 2);
    EXPECT_GT(right, 0.01);
    EXPECT_GT(right, left * 1.5) << "left " << left << ", right " << right;
}

} // namespace
