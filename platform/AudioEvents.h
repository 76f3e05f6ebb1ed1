#pragma once

#include "AudioBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace platform {

// The sound-event layer: an event project read from our own JSON file, events as templates (the
// information-only handles: what is set on them carries over to the next instance) and playing
// instances, a category tree that scales volume and pitch and pauses whole branches, per-event
// voice limits with stealing, one listener and named reverb presets. The mixing itself is the
// backend's. Main thread only; callbacks run inside the calls that cause them (update, and the
// creation of an instance that steals another).
//
// Handles are values checked against a serial number that is never reused in the process, so a
// handle kept past the end of its instance, its project or its system does nothing and answers
// AudioResult::InvalidHandle.

enum class AudioResult : int32_t {
    Ok = 0,
    InvalidHandle = 1,
    NotFound = 2,
    // No voice was free and none could be stolen, or the event's sound is missing.
    EventFailed = 3,
    FileError = 4,
    Format = 5,
    InvalidParameter = 6,
    NotInitialised = 7,
};

enum class EventMode : int32_t { Default = 0, InfoOnly = 4 };
// Raw units: one unit is four octaves.
enum class PitchUnits : int32_t { Raw = 0, Octaves = 1, Semitones = 2 };
// Callback types; the only one raised is Stolen: the instance was taken for a more important one
// and its handle no longer works.
enum EventCallbackType : int32_t { EventCallbackStolen = 3 };
using EventCallback = std::function<void(struct EventHandle event, int32_t type, void* userData)>;

struct EventHandle {
    uint32_t slot = 0;
    uint32_t serial = 0;
    bool info = false;
    explicit operator bool() const { return serial != 0; }
    bool operator==(const EventHandle&) const = default;
};

struct GroupHandle {
    int32_t index = -1;
    uint32_t serial = 0;
    explicit operator bool() const { return serial != 0; }
};

class EventSystem;

// A category: its volume and pitch scale every event below it, its pause holds them.
class EventCategory {
public:
    EventCategory* child(const std::string& name) const;
    void setVolume(float volume);
    void setPitch(float value, PitchUnits units);
    void setPaused(bool paused);
    float volume() const { return m_volume; }
    float pitchOctaves() const { return m_pitchOctaves; }
    bool paused() const { return m_paused; }
    const std::string& name() const { return m_name; }

private:
    friend class EventSystem;
    std::string m_name;
    EventCategory* m_parent = nullptr;
    std::vector<EventCategory*> m_children;
    float m_volume = 1.0f;
    float m_pitchOctaves = 0.0f;
    bool m_paused = false;
};

// The loaded project: its groups and events.
class EventProject {
public:
    const std::string& name() const { return m_name; }
    // A group by its path inside the project ("Objects", "Backgrounds/dawn").
    AudioResult getGroup(const std::string& path, bool cacheEvents, GroupHandle* group);
    // An event by "Group/name" inside the project.
    AudioResult getEvent(const std::string& path, EventMode mode, EventHandle* event);
    AudioResult getEventByProjectID(int32_t id, EventMode mode, EventHandle* event);
    AudioResult stopAllEvents(bool immediate);

private:
    friend class EventSystem;
    explicit EventProject(EventSystem& system) : m_system(system) {}
    EventSystem& m_system;
    std::string m_name;
};

// Settings of the mixer below the events, taken when the system is initialised.
struct LowLevelSettings {
    int32_t bufferLength = 1024;
    int32_t bufferCount = 4;
    int32_t rate = 48000;
    int32_t outputChannels = 0; // 0: the output's own layout
};

class EventSystem {
public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>(const LowLevelSettings& settings)>;
    using Logger = std::function<void(const std::string& text)>;
    // Resolves a sample name found in the project to a file path; empty refuses it.
    using SampleResolver = std::function<std::string(const std::string& name)>;

    explicit EventSystem(BackendFactory factory);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The low-level system's settings, before init.
    void setDSPBufferSize(int32_t length, int32_t count);
    void getSoftwareFormat(int32_t* rate, int32_t* outputChannels) const;
    void setSoftwareFormat(int32_t rate, int32_t outputChannels);
    const LowLevelSettings& lowLevelSettings() const { return m_settings; }

    // Makes the backend; at most `maxInstances` instances live at once (more steal).
    AudioResult init(int32_t maxInstances);
    AudioResult set3DNumListeners(int32_t count);
    void setMediaPath(const std::string& path) { m_mediaPath = path; }
    void setSampleResolver(SampleResolver resolver) { m_resolver = std::move(resolver); }
    void setLogger(Logger logger) { m_logger = std::move(logger); }

    // Reads a project from the bytes of its JSON file; a second project replaces the first.
    AudioResult load(const char* bytes, size_t length);
    // Releases the project: every instance stops, every sample is freed.
    void releaseProject();
    AudioResult getProject(const std::string& name, EventProject** project);
    EventProject* project() const { return m_project.get(); }

    EventCategory* getCategory(const std::string& name) const;
    AudioResult getReverbPreset(const std::string& name, ReverbSettings* settings) const;
    AudioResult setReverbProperties(const ReverbSettings* settings);
    AudioResult set3DListenerAttributes(int32_t listener, const AudioVector* position,
                                        const AudioVector* velocity, const AudioVector* forward,
                                        const AudioVector* up);

    // Groups by full path ("QuillowSoundEvents/Backgrounds/dawn").
    AudioResult getGroup(const std::string& fullPath, bool cacheEvents, GroupHandle* group);
    AudioResult getNumGroups(GroupHandle group, int32_t* count);
    AudioResult getGroupByIndex(GroupHandle group, int32_t index, bool cacheEvents, GroupHandle* child);
    // Decodes the samples of the group's own events (not of its subgroups).
    AudioResult loadEventData(GroupHandle group);
    // Stops the group's events and frees their samples.
    AudioResult freeEventData(GroupHandle group);
    AudioResult getEventByIndex(GroupHandle group, int32_t index, EventMode mode, EventHandle* event);
    // An event by "Project/Group/name".
    AudioResult getEvent(const std::string& fullName, EventMode mode, EventHandle* event);

    AudioResult set3DAttributes(EventHandle event, const AudioVector* position, const AudioVector* velocity);
    AudioResult setVolume(EventHandle event, float volume);
    AudioResult setPitch(EventHandle event, float value, PitchUnits units);
    AudioResult setParameterByIndex(EventHandle event, int32_t index, float value);
    AudioResult setParameter(EventHandle event, const std::string& name, float value);
    AudioResult setCallback(EventHandle event, EventCallback callback, void* userData);
    AudioResult start(EventHandle event);
    // Immediate stops at once; otherwise the event fades out over its fade time first.
    AudioResult stop(EventHandle event, bool immediate);
    bool isPlaying(EventHandle event) const;

    // Advances fades by the time since the last update (the first update counts none), frees
    // instances whose sound ended, and hands every voice its volume, pitch, pause and place.
    void update();
    void update(double seconds);

    AudioBackend* backend() const { return m_backend.get(); }
    int32_t liveInstances() const;

    // What sounds of an instance now, for tests: the gain and the rate the backend was given.
    struct Mix {
        float gain = 0.0f;
        float pitch = 1.0f;
        bool paused = false;
    };
    AudioResult mix(EventHandle event, Mix* mix) const;

private:
    friend class EventProject;
    struct Curve {
        std::vector<std::pair<float, float>> points;
        float at(float x) const;
    };
    struct Parameter {
        std::string name;
        enum Effect { None, Volume, Pitch } effect = None;
        Curve curve;
        float initial = 0.0f;
    };
    struct Settings {
        AudioVector position, velocity;
        float volume = 1.0f;
        float pitchSemitones = 0.0f;
        std::vector<float> parameters;
    };
    struct Event {
        std::string name;
        std::string group;
        int32_t groupIndex = -1;
        int32_t projectId = -1;
        int32_t index = -1;
        std::string sample;
        bool loop = false;
        float volume = 1.0f;
        float pitchSemitones = 0.0f;
        EventCategory* category = nullptr;
        std::vector<Parameter> parameters;
        int32_t maxVoices = 0;
        int32_t priority = 128;
        bool positional = false;
        float minDistance = 1.0f;
        float maxDistance = 10000.0f;
        float fadeOut = 0.25f;
        int32_t buffer = 0;
        bool loadFailed = false;
        Settings templateSettings;
    };
    struct Group {
        std::string path;
        int32_t parent = -1;
        std::vector<int32_t> children;
        std::vector<int32_t> events;
    };
    struct Instance {
        uint32_t serial = 0;
        int32_t event = -1;
        uint64_t order = 0;
        Settings settings;
        bool started = false;
        bool stopping = false;
        float fade = 1.0f;
        int32_t voice = 0;
        EventCallback callback;
        void* userData = nullptr;
    };

    bool parseProject(const char* bytes, size_t length, std::string* error);
    bool readProject(const Json::Value& root, std::string* error);
    EventCategory* makeCategory(const std::string& path);
    Event* templateOf(EventHandle handle);
    Instance* instanceOf(EventHandle handle);
    Settings* settingsOf(EventHandle handle);
    const Event* eventOf(EventHandle handle) const;
    AudioResult handleFor(int32_t event, EventMode mode, EventHandle* out);
    bool ensureSample(Event& event);
    void releaseSample(Event& event);
    void freeInstance(Instance& instance, bool stopVoice);
    bool stealFor(const Event& event);
    Mix mixOf(const Instance& instance) const;
    void refresh(EventHandle handle);
    VoiceState voiceStateOf(const Instance& instance) const;
    bool groupValid(GroupHandle group) const;
    void log(const std::string& text) const;
    std::string resolveSample(const std::string& name) const;

    BackendFactory m_factory;
    std::unique_ptr<AudioBackend> m_backend;
    LowLevelSettings m_settings;
    int32_t m_maxInstances = 0;
    std::string m_mediaPath;
    SampleResolver m_resolver;
    Logger m_logger;

    std::unique_ptr<EventProject> m_project;
    uint32_t m_projectSerial = 0;
    std::vector<std::unique_ptr<EventCategory>> m_categories;
    std::vector<Event> m_events;
    std::vector<Group> m_groups;
    std::map<int32_t, int32_t> m_byProjectId;
    std::map<std::string, ReverbSettings> m_reverbPresets;
    struct SharedBuffer {
        int32_t buffer = 0;
        int32_t users = 0;
    };
    std::map<std::string, SharedBuffer> m_buffers;
    std::vector<Instance> m_instances;
    std::vector<uint32_t> m_freeSlots;
    uint64_t m_order = 0;
    double m_lastUpdate = -1.0;
};

} // namespace platform
