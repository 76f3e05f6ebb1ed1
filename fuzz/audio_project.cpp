// The reader of the sound's event project on arbitrary bytes: it refuses the text (one log line,
// no project) or loads it, and whatever it loaded can be asked for its categories and events.
#include "platform/AudioEvents.h"
#include "platform/NullAudioBackend.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    std::copy(data, data + size, text.get());
    platform::EventSystem system(
        [](const platform::LowLevelSettings&) { return std::make_unique<platform::NullAudioBackend>(); });
    // Samples are never read from the disk here.
    system.setSampleResolver([](const std::string&) { return std::string(); });
    size_t lines = 0;
    system.setLogger([&lines](const std::string&) { ++lines; });
    if (system.init(64) != platform::AudioResult::Ok)
        __builtin_trap();
    platform::AudioResult loaded = system.load(text.get(), size);
    platform::EventProject* project = nullptr;
    platform::AudioResult found = system.getProject("QuillowSoundEvents", &project);
    if (loaded != platform::AudioResult::Ok) {
        // A refused project is logged and leaves nothing behind.
        if (lines == 0 || found == platform::AudioResult::Ok)
            __builtin_trap();
        return 0;
    }
    if (platform::EventCategory* master = system.getCategory("master"))
        master->child("playcategory");
    if (project) {
        platform::GroupHandle group;
        if (project->getGroup("Objects", true, &group) == platform::AudioResult::Ok) {
            platform::EventHandle event;
            system.getEventByIndex(group, 0, platform::EventMode::Default, &event);
        }
    }
    system.update(0.0);
    return 0;
}
