/*
 * Plays named sound events, described by a JSON project, through a mixer backend. init() makes the
 * backend and must come before load(), which turns the project into events, groups, categories and
 * reverb presets that refer to one another by index or pointer. Asking for an event leads to
 * handleFor(), which loads its sample, makes room and sets up an instance; start() gives that
 * instance a voice. update() then carries on fades, frees ended instances and sends the current
 * mix to the backend. Callers hold handles with serial numbers, which stop matching once the
 * instance or project is gone.
 */
#include "AudioEvents.h"

#include "platform/JsonText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "SoundFile.h"

namespace platform {

namespace {

// Serial numbers of instances, projects and groups; never reused in the process, so a handle of a
// released system cannot name something of a later one.
uint32_t nextSerial() {
    // Counting up before returning makes 1 the first serial, which leaves 0 to mean a free slot,
    // no project or an empty handle.
    static uint32_t serial = 0;
    return ++serial;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Brings the pitch units to octaves, which can be added up: Raw 0.25 gives 1 octave and 6
// semitones give 0.5.
float octavesOf(float value, PitchUnits units) {
    switch (units) {
    case PitchUnits::Raw:
        return value * 4.0f;
    case PitchUnits::Octaves:
        return value;
    case PitchUnits::Semitones:
        return value / 12.0f;
    }
    return 0.0f;
}

bool finiteNumber(const Json::Value& value) {
    return value.isNumeric() && std::isfinite(value.asDouble());
}

// An absent or null key gives the fallback and leaves ok alone; a non-number or a value outside
// the inclusive limits clears ok. Nothing here sets ok to true, so a caller can read many values
// in a row and test the flag once at the end.
float numberOr(const Json::Value& object, const char* key, float fallback, float low, float high, bool* ok) {
    const Json::Value& value = object[key];
    if (value.isNull()) {
        return fallback;
    }
    if (!finiteNumber(value) || value.asDouble() < low || value.asDouble() > high) {
        *ok = false;
        return fallback;
    }
    return value.asFloat();
}

} // namespace

// Categories.

EventCategory* EventCategory::child(const std::string& name) const {
    // Looks at direct children by exact name; a deeper category is reached by one call per level.
    for (EventCategory* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

void EventCategory::setVolume(float volume) {
    // There is no upper limit. A negative, infinite or NaN volume becomes 0, so it cannot spread
    // through the product that mixOf() forms.
    m_volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
}

void EventCategory::setPitch(float value, PitchUnits units) {
    float octaves = octavesOf(value, units);
    m_pitchOctaves = std::isfinite(octaves) ? octaves : 0.0f;
}

void EventCategory::setPaused(bool paused) {
    // Like the volume and pitch above, this stores a value and does not touch a voice. Playing
    // instances below the category take it up when their voice state is next computed, at the
    // latest in the next update().
    m_paused = paused;
}

// The project.

AudioResult EventProject::getGroup(const std::string& path, bool cacheEvents, GroupHandle* group) {
    // The system's lookups take full names, so the project's name is put in front: in a project
    // "game", "ui/menu" becomes "game/ui/menu".
    return m_system.getGroup(m_name + "/" + path, cacheEvents, group);
}

AudioResult EventProject::getEvent(const std::string& path, EventMode mode, EventHandle* event) {
    return m_system.getEvent(m_name + "/" + path, mode, event);
}

AudioResult EventProject::getEventByProjectID(int32_t id, EventMode mode, EventHandle* event) {
    auto found = m_system.m_byProjectId.find(id);
    if (found == m_system.m_byProjectId.end()) {
        return AudioResult::NotFound;
    }
    return m_system.handleFor(found->second, mode, event);
}

AudioResult EventProject::stopAllEvents(bool immediate) {
    // stop() may free the instance at once, but freeing resets the slot in place and does not
    // shrink the vector, so the loop can go on. Instances that were handed out but not started are
    // left alone.
    for (EventSystem::Instance& instance : m_system.m_instances) {
        if (instance.serial && instance.started) {
            m_system.stop(EventHandle{static_cast<uint32_t>(&instance - m_system.m_instances.data()),
                                      instance.serial, false},
                          immediate);
        }
    }
    return AudioResult::Ok;
}

// Curves.

float EventSystem::Curve::at(float x) const {
    // Joins the points by straight lines and holds the end values outside them. With points (0, 0)
    // and (10, 1), x 2.5 gives 0.25, and x 20 gives 1. The points must be in ascending x, which
    // readProject() enforces; two points at one x make a step, with the earlier value at that x
    // itself.
    if (points.empty()) {
        return 0.0f;
    }
    if (x <= points.front().first) {
        return points.front().second;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        if (x <= points[i].first) {
            const auto& [x0, y0] = points[i - 1];
            const auto& [x1, y1] = points[i];
            float span = x1 - x0;
            // The test keeps the division away from a span of zero.
            return span > 0.0f ? y0 + (y1 - y0) * (x - x0) / span : y1;
        }
    }
    return points.back().second;
}

// The system.

EventSystem::EventSystem(BackendFactory factory) : m_factory(std::move(factory)) {}

EventSystem::~EventSystem() {
    // Runs while the backend still exists, since voices are stopped and buffers destroyed through
    // it.
    releaseProject();
}

void EventSystem::log(const std::string& text) const {
    if (m_logger) {
        m_logger(text);
    } else {
        std::fprintf(stderr, "audio: %s\n", text.c_str());
    }
}

void EventSystem::setDSPBufferSize(int32_t length, int32_t count) {
    // Both numbers must be positive or neither is kept. The settings are handed over when init()
    // makes the backend, so they belong before that call.
    if (length > 0 && count > 0) {
        m_settings.bufferLength = length;
        m_settings.bufferCount = count;
    }
}

void EventSystem::getSoftwareFormat(int32_t* rate, int32_t* outputChannels) const {
    if (rate) {
        *rate = m_settings.rate;
    }
    if (outputChannels) {
        *outputChannels = m_settings.outputChannels;
    }
}

void EventSystem::setSoftwareFormat(int32_t rate, int32_t outputChannels) {
    // A rate outside 8000 to 192000 leaves the previous one in force, while a negative channel
    // count is raised to 0.
    if (rate >= 8000 && rate <= 192000) {
        m_settings.rate = rate;
    }
    m_settings.outputChannels = std::max(outputChannels, 0);
}

AudioResult EventSystem::init(int32_t maxInstances) {
    if (maxInstances <= 0) {
        return AudioResult::InvalidParameter;
    }
    // A repeated init() keeps the backend it has and changes only the instance limit. A lower
    // limit does not stop instances already live; it is applied when the next one is asked for.
    if (!m_backend) {
        m_backend = m_factory ? m_factory(m_settings) : nullptr;
        if (!m_backend) {
            return AudioResult::NotInitialised;
        }
    }
    m_maxInstances = maxInstances;
    return AudioResult::Ok;
}

AudioResult EventSystem::set3DNumListeners(int32_t count) {
    return count == 1 ? AudioResult::Ok : AudioResult::InvalidParameter;
}

std::string EventSystem::resolveSample(const std::string& name) const {
    if (m_resolver) {
        return m_resolver(name);
    }
    // Without a resolver only plain names below the media folder are taken.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        return {};
    }
    size_t start = 0;
    // Walks the parts between slashes and refuses one that is exactly two dots: "a/../b" is turned
    // down, "a..b/c" passes. An empty result tells ensureSample() that the name was refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return {};
        }
        start = end + 1;
    }
    // The two are joined as they are, with no separator added here.
    return m_mediaPath + name;
}

// Walks a path such as "master/sfx" from the top, makes the parts that do not exist yet and
// returns the last one. An empty part, as in "a//b", "a/" or the empty path, gives null; parts
// made before it stay until the project is released.
EventCategory* EventSystem::makeCategory(const std::string& path) {
    EventCategory* parent = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string name = path.substr(start, end - start);
        if (name.empty()) {
            return nullptr;
        }
        EventCategory* found = nullptr;
        if (parent) {
            found = parent->child(name);
        } else {
            for (const auto& category : m_categories) {
                if (!category->m_parent && category->m_name == name) {
                    found = category.get();
                }
            }
        }
        if (!found) {
            // The categories are held by unique_ptr, so the raw parent, child and event pointers
            // to them stay good when this vector grows.
            m_categories.push_back(std::make_unique<EventCategory>());
            found = m_categories.back().get();
            found->m_name = name;
            found->m_parent = parent;
            if (parent) {
                parent->m_children.push_back(found);
            }
        }
        parent = found;
        start = end + 1;
    }
    return parent;
}

bool EventSystem::parseProject(const char* bytes, size_t length, std::string* error) {
    Json::Value root;
    std::string parseErrors;
    // Duplicate keys are refused rather than letting one of the two values silently win.
    if (!parseJsonText(bytes, bytes + length, root, &parseErrors, {.rejectDuplicateKeys = true})) {
        *error = "the project is not JSON: " + parseErrors;
        return false;
    }
    // A value of a type the project does not allow makes the library throw; that fails the load
    // like any other fault of the file.
    std::string typeErrors;
    if (readJsonValues([&] { return readProject(root, error); }, &typeErrors))
        return true;
    // readProject() leaves its own message when it refuses the project, so an empty one here means
    // that reading a value threw.
    if (error->empty())
        *error = "the project has a value of the wrong type: " + typeErrors;
    return false;
}

// Fills the system's members directly as it reads. When it returns false they may be half filled,
// and load() clears them through releaseProject().
bool EventSystem::readProject(const Json::Value& root, std::string* error) {
    if (!root.isObject() || !root["project"].isString() || root["project"].asString().empty() ||
        !root["groups"].isArray()) {
        *error = "the project needs a \"project\" name and a \"groups\" list";
        return false;
    }
    m_project.reset(new EventProject(*this));
    m_project->m_name = root["project"].asString();

    const Json::Value& categories = root["categories"];
    if (!categories.isNull() && !categories.isArray()) {
        *error = "\"categories\" is not a list";
        return false;
    }
    // An absent list reads as null, and iterating over null makes no passes, so optional lists
    // need no branch of their own.
    for (const Json::Value& path : categories) {
        if (!path.isString() || !makeCategory(path.asString())) {
            *error = "a category is not a path of names";
            return false;
        }
    }

    const Json::Value& presets = root["reverbPresets"];
    if (!presets.isNull() && !presets.isObject()) {
        *error = "\"reverbPresets\" is not an object";
        return false;
    }
    for (const std::string& name : presets.getMemberNames()) {
        const Json::Value& preset = presets[name];
        if (!preset.isObject()) {
            *error = "reverb preset \"" + name + "\" is not an object";
            return false;
        }
        bool ok = true;
        // Starts from the default reverb, so a preset has to name just the values that differ. The
        // limits below are the ranges of the EFX reverb parameters.
        ReverbSettings settings;
        settings.density = numberOr(preset, "density", settings.density, 0.0f, 1.0f, &ok);
        settings.diffusion = numberOr(preset, "diffusion", settings.diffusion, 0.0f, 1.0f, &ok);
        settings.gain = numberOr(preset, "gain", settings.gain, 0.0f, 1.0f, &ok);
        settings.gainHF = numberOr(preset, "gainHF", settings.gainHF, 0.0f, 1.0f, &ok);
        settings.decayTime = numberOr(preset, "decayTime", settings.decayTime, 0.1f, 20.0f, &ok);
        settings.decayHFRatio = numberOr(preset, "decayHFRatio", settings.decayHFRatio, 0.1f, 2.0f, &ok);
        settings.reflectionsGain =
            numberOr(preset, "reflectionsGain", settings.reflectionsGain, 0.0f, 3.16f, &ok);
        settings.reflectionsDelay =
            numberOr(preset, "reflectionsDelay", settings.reflectionsDelay, 0.0f, 0.3f, &ok);
        settings.lateReverbGain =
            numberOr(preset, "lateReverbGain", settings.lateReverbGain, 0.0f, 10.0f, &ok);
        settings.lateReverbDelay =
            numberOr(preset, "lateReverbDelay", settings.lateReverbDelay, 0.0f, 0.1f, &ok);
        settings.airAbsorptionGainHF =
            numberOr(preset, "airAbsorptionGainHF", settings.airAbsorptionGainHF, 0.892f, 1.0f, &ok);
        settings.roomRolloffFactor =
            numberOr(preset, "roomRolloffFactor", settings.roomRolloffFactor, 0.0f, 10.0f, &ok);
        if (!ok) {
            *error = "reverb preset \"" + name + "\" has a value out of range";
            return false;
        }
        m_reverbPresets[name] = settings;
    }

    std::map<std::string, int32_t> groupByPath;
    for (const Json::Value& group : root["groups"]) {
        if (!group.isObject() || !group["path"].isString() || group["path"].asString().empty()) {
            *error = "a group needs a \"path\"";
            return false;
        }
        std::string path = group["path"].asString();
        if (groupByPath.count(path)) {
            *error = "group \"" + path + "\" is listed twice";
            return false;
        }
        Group entry;
        entry.path = path;
        // A path with a slash needs its parent listed earlier: "ui/menu" is accepted after "ui"
        // and refused before it. This lets one pass link each group to a parent that already has
        // an index.
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            auto parent = groupByPath.find(path.substr(0, slash));
            if (parent == groupByPath.end()) {
                *error = "group \"" + path + "\" comes before its parent";
                return false;
            }
            entry.parent = parent->second;
        }
        // The position the group is about to take. Groups and events refer to one another by such
        // positions because the vectors move their elements as they grow.
        int32_t groupIndex = static_cast<int32_t>(m_groups.size());
        if (entry.parent >= 0) {
            m_groups[entry.parent].children.push_back(groupIndex);
        }
        groupByPath[path] = groupIndex;
        m_groups.push_back(entry);

        const Json::Value& events = group["events"];
        if (!events.isNull() && !events.isArray()) {
            *error = "the events of group \"" + path + "\" are not a list";
            return false;
        }
        // The indices used so far in this group. They must be unique, since getEventByIndex()
        // returns the first match.
        std::map<int32_t, bool> indices;
        for (const Json::Value& value : events) {
            Event event;
            bool ok = value.isObject() && value["name"].isString() && value["sample"].isString();
            if (!ok) {
                *error = "an event of group \"" + path + "\" needs a \"name\" and a \"sample\"";
                return false;
            }
            event.name = value["name"].asString();
            event.group = path;
            event.groupIndex = groupIndex;
            event.sample = value["sample"].asString();
            const Json::Value& loop = value["loop"];
            // Only a real boolean is accepted; a number such as 1 makes the event invalid.
            ok = ok && (loop.isNull() || loop.isBool());
            event.loop = loop.isBool() && loop.asBool();
            event.volume = numberOr(value, "volume", 1.0f, 0.0f, 16.0f, &ok);
            event.pitchSemitones = numberOr(value, "pitch", 0.0f, -48.0f, 48.0f, &ok);
            // Reading the id through a float is exact for whole numbers, as the limit of 1000000
            // is below 2^24. A fraction is cut off, so 7.9 becomes 7, and -1 stands for no id.
            event.projectId = static_cast<int32_t>(numberOr(value, "projectId", -1.0f, -1.0f, 1e6f, &ok));
            // Without an index the event takes the number of events already in the group, so the
            // third gets 2. This can meet an explicit one: if the first event names index 1, a
            // second without an index also gets 1 and the project is refused.
            event.index = static_cast<int32_t>(numberOr(
                value, "index", static_cast<float>(m_groups[groupIndex].events.size()), 0.0f, 1e6f, &ok));
            // 0 means the event has no limit of its own and is held back by the system's instance
            // limit alone.
            event.maxVoices = static_cast<int32_t>(numberOr(value, "maxVoices", 0.0f, 0.0f, 4096.0f, &ok));
            event.priority = static_cast<int32_t>(numberOr(value, "priority", 128.0f, 0.0f, 256.0f, &ok));
            event.fadeOut = numberOr(value, "fadeOut", 0.25f, 0.0f, 60.0f, &ok);
            const Json::Value& positional = value["3d"];
            // The presence of the object makes the event positional: an empty one gives distances
            // 1 to 10000. Any other non-null value, such as true, is an error.
            if (positional.isObject()) {
                event.positional = true;
                event.minDistance = numberOr(positional, "minDistance", 1.0f, 0.001f, 1e6f, &ok);
                event.maxDistance = numberOr(positional, "maxDistance", 10000.0f, 0.001f, 1e7f, &ok);
                ok = ok && event.maxDistance >= event.minDistance;
            } else if (!positional.isNull()) {
                ok = false;
            }
            const Json::Value& categoryName = value["category"];
            ok = ok && (categoryName.isNull() || categoryName.isString());
            std::string category = categoryName.isString() ? categoryName.asString() : "master";
            // A category that was not listed under "categories" is made here. The test of ok
            // avoids creating one for an event that has already been refused.
            event.category = ok ? makeCategory(category) : nullptr;
            ok = ok && event.category;
            const Json::Value& parameters = value["parameters"];
            ok = ok && (parameters.isNull() || parameters.isArray());
            for (const Json::Value& parameter : parameters) {
                if (!ok || !parameter.isObject() || !parameter["name"].isString()) {
                    ok = false;
                    break;
                }
                Parameter entry;
                entry.name = parameter["name"].asString();
                const Json::Value& effectName = parameter["effect"];
                if (!effectName.isNull() && !effectName.isString()) {
                    ok = false;
                    break;
                }
                std::string effect = effectName.isString() ? effectName.asString() : "none";
                entry.effect = effect == "volume"  ? Parameter::Volume
                               : effect == "pitch" ? Parameter::Pitch
                                                   : Parameter::None;
                // An unknown effect name was read as None just above, so it has to be refused here
                // or a misspelled effect would load and do nothing.
                ok = ok && (effect == "volume" || effect == "pitch" || effect == "none");
                entry.initial = numberOr(parameter, "initial", 0.0f, -1e6f, 1e6f, &ok);
                const Json::Value& curve = parameter["curve"];
                ok = ok && (curve.isNull() || curve.isArray());
                for (const Json::Value& point : curve) {
                    // Each point is a pair of finite numbers whose x is not below the one before.
                    // Equal x values are allowed and make a step in the curve.
                    if (!point.isArray() || point.size() != 2 || !finiteNumber(point[0]) ||
                        !finiteNumber(point[1]) ||
                        (!entry.curve.points.empty() &&
                         point[0].asFloat() < entry.curve.points.back().first)) {
                        ok = false;
                        break;
                    }
                    entry.curve.points.emplace_back(point[0].asFloat(), point[1].asFloat());
                }
                event.parameters.push_back(entry);
            }
            if (!ok) {
                *error = "event \"" + path + "/" + event.name + "\" has a value out of range";
                return false;
            }
            if (indices.count(event.index)) {
                *error = "group \"" + path + "\" has index " + std::to_string(event.index) + " twice";
                return false;
            }
            indices[event.index] = true;
            int32_t eventIndex = static_cast<int32_t>(m_events.size());
            if (event.projectId >= 0) {
                // Project ids are unique over the whole project, not per group, because
                // getEventByProjectID() looks them up without a group.
                if (m_byProjectId.count(event.projectId)) {
                    *error = "project id " + std::to_string(event.projectId) + " is given twice";
                    return false;
                }
                m_byProjectId[event.projectId] = eventIndex;
            }
            // The values follow the order of event.parameters, so one index addresses both lists.
            // Instances copy this vector, and start() counts on its length being the same as the
            // definition's.
            for (const Parameter& parameter : event.parameters) {
                event.templateSettings.parameters.push_back(parameter.initial);
            }
            m_groups[groupIndex].events.push_back(eventIndex);
            m_events.push_back(std::move(event));
        }
    }
    return true;
}

AudioResult EventSystem::load(const char* bytes, size_t length) {
    if (!m_backend) {
        return AudioResult::NotInitialised;
    }
    // The old project goes before the new one is read, so a failed load leaves the system with no
    // project rather than with the previous one.
    releaseProject();
    std::string error;
    if (!bytes || !parseProject(bytes, length, &error)) {
        log(error.empty() ? std::string("no project bytes") : error);
        releaseProject();
        return AudioResult::Format;
    }
    // Group and info handles carry this number. A fresh one for every successful load makes those
    // of an earlier project invalid, even where their index would still fit.
    m_projectSerial = nextSerial();
    return AudioResult::Ok;
}

// The order matters: voices are stopped first because they play from the buffers destroyed next.
// Afterwards the pointers and indices between events, groups and categories all go together. The
// backend and its settings stay for the next load.
void EventSystem::releaseProject() {
    for (Instance& instance : m_instances) {
        if (instance.serial) {
            freeInstance(instance, true);
        }
    }
    m_instances.clear();
    // Freeing the instances above has put their slots on this list. With the vector now empty,
    // those numbers would name places that no longer exist.
    m_freeSlots.clear();
    if (m_backend) {
        for (auto& [name, shared] : m_buffers) {
            m_backend->destroyBuffer(shared.buffer);
        }
        m_backend->setReverb(nullptr);
    }
    m_buffers.clear();
    m_events.clear();
    m_groups.clear();
    m_byProjectId.clear();
    m_reverbPresets.clear();
    m_categories.clear();
    m_project.reset();
    m_projectSerial = 0;
}

// The pointer handed out belongs to the system and stays good until the project is released or
// another load begins.
AudioResult EventSystem::getProject(const std::string& name, EventProject** project) {
    *project = nullptr;
    if (!m_project || m_project->m_name != name) {
        return AudioResult::NotFound;
    }
    *project = m_project.get();
    return AudioResult::Ok;
}

// Finds top-level categories only; for "master/sfx" the caller asks for "master" and then for its
// child "sfx".
EventCategory* EventSystem::getCategory(const std::string& name) const {
    for (const auto& category : m_categories) {
        if (!category->m_parent && category->m_name == name) {
            return category.get();
        }
    }
    return nullptr;
}

AudioResult EventSystem::getReverbPreset(const std::string& name, ReverbSettings* settings) const {
    auto found = m_reverbPresets.find(name);
    if (found == m_reverbPresets.end()) {
        return AudioResult::NotFound;
    }
    *settings = found->second;
    return AudioResult::Ok;
}

AudioResult EventSystem::setReverbProperties(const ReverbSettings* settings) {
    if (!m_backend) {
        return AudioResult::NotInitialised;
    }
    m_backend->setReverb(settings);
    return AudioResult::Ok;
}

AudioResult EventSystem::set3DListenerAttributes(int32_t listener, const AudioVector* position,
                                                 const AudioVector* velocity, const AudioVector* forward,
                                                 const AudioVector* up) {
    if (!m_backend) {
        return AudioResult::NotInitialised;
    }
    if (listener != 0) {
        return AudioResult::InvalidParameter;
    }
    AudioVector none, facing{0.0f, 0.0f, 1.0f}, upward{0.0f, 1.0f, 0.0f};
    m_backend->setListener(position ? *position : none, velocity ? *velocity : none,
                           forward ? *forward : facing, up ? *up : upward);
    return AudioResult::Ok;
}

// Groups.

bool EventSystem::groupValid(GroupHandle group) const {
    // Without a project the current serial is 0, the same as in an empty handle, so the first test
    // is needed to keep the two from matching.
    return group.serial && group.serial == m_projectSerial && group.index >= 0 &&
           group.index < static_cast<int32_t>(m_groups.size());
}

AudioResult EventSystem::getGroup(const std::string& fullPath, bool, GroupHandle* group) {
    *group = {};
    if (!m_project) {
        return AudioResult::NotFound;
    }
    // The slash belongs to the comparison: for a project "game", the name "games/ui" is not taken
    // as one of its groups.
    std::string prefix = m_project->m_name + "/";
    if (fullPath.compare(0, prefix.size(), prefix) != 0) {
        return AudioResult::NotFound;
    }
    std::string path = fullPath.substr(prefix.size());
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].path == path) {
            *group = GroupHandle{static_cast<int32_t>(i), m_projectSerial};
            return AudioResult::Ok;
        }
    }
    return AudioResult::NotFound;
}

AudioResult EventSystem::getNumGroups(GroupHandle group, int32_t* count) {
    *count = 0;
    if (!groupValid(group)) {
        return AudioResult::InvalidHandle;
    }
    *count = static_cast<int32_t>(m_groups[group.index].children.size());
    return AudioResult::Ok;
}

AudioResult EventSystem::getGroupByIndex(GroupHandle group, int32_t index, bool, GroupHandle* child) {
    *child = {};
    if (!groupValid(group)) {
        return AudioResult::InvalidHandle;
    }
    // These are the direct children in the order the project lists them; groups further down are
    // reached through their own parent.
    const auto& children = m_groups[group.index].children;
    if (index < 0 || index >= static_cast<int32_t>(children.size())) {
        return AudioResult::InvalidParameter;
    }
    *child = GroupHandle{children[index], m_projectSerial};
    return AudioResult::Ok;
}

// Gives the event a buffer, shared by all events that name the same sample. The count in users is
// of events, not of playing instances: two events on one sample make one buffer with 2 users, and
// it is destroyed when the second lets go. A failure is remembered, so the file is not tried again
// at every request.
bool EventSystem::ensureSample(Event& event) {
    if (event.buffer) {
        return true;
    }
    if (event.loadFailed) {
        return false;
    }
    auto shared = m_buffers.find(event.sample);
    if (shared == m_buffers.end()) {
        std::string path = resolveSample(event.sample);
        std::string error = "the name is refused";
        std::optional<AudioSample> sample;
        if (!path.empty()) {
            sample = decodeSoundFile(path, &error);
        }
        int32_t buffer = sample ? m_backend->createBuffer(*sample) : 0;
        if (!buffer) {
            // Logged once; the event stays silent until the project is loaded again.
            log("sample \"" + event.sample + "\" of event \"" + event.group + "/" + event.name +
                "\" cannot be played: " + (sample ? std::string("the mixer refused it") : error));
            event.loadFailed = true;
            return false;
        }
        // Enters with no users; the line after the branch counts this event, just as it does when
        // the buffer already existed.
        shared = m_buffers.emplace(event.sample, SharedBuffer{buffer, 0}).first;
    }
    ++shared->second.users;
    event.buffer = shared->second.buffer;
    return true;
}

void EventSystem::releaseSample(Event& event) {
    if (!event.buffer) {
        return;
    }
    event.buffer = 0;
    auto shared = m_buffers.find(event.sample);
    // The last event to let go destroys the buffer. The voices playing from it must have been
    // stopped before this, as freeEventData() does.
    if (shared != m_buffers.end() && --shared->second.users <= 0) {
        m_backend->destroyBuffer(shared->second.buffer);
        m_buffers.erase(shared);
    }
}

AudioResult EventSystem::loadEventData(GroupHandle group) {
    if (!groupValid(group)) {
        return AudioResult::InvalidHandle;
    }
    AudioResult result = AudioResult::Ok;
    for (int32_t event : m_groups[group.index].events) {
        // A failure does not end the loop, so the remaining events of the group are still loaded.
        // Child groups are not included.
        if (!ensureSample(m_events[event])) {
            result = AudioResult::FileError;
        }
    }
    return result;
}

AudioResult EventSystem::freeEventData(GroupHandle group) {
    if (!groupValid(group)) {
        return AudioResult::InvalidHandle;
    }
    for (int32_t event : m_groups[group.index].events) {
        // All instances of the event are freed before its sample, as their voices may be playing
        // from that buffer. Their handles become invalid without a callback.
        for (Instance& instance : m_instances) {
            if (instance.serial && instance.event == event) {
                freeInstance(instance, true);
            }
        }
        releaseSample(m_events[event]);
        // Lets a sample that failed earlier be tried again at the next request.
        m_events[event].loadFailed = false;
    }
    return AudioResult::Ok;
}

AudioResult EventSystem::getEventByIndex(GroupHandle group, int32_t index, EventMode mode,
                                         EventHandle* event) {
    *event = {};
    if (!groupValid(group)) {
        return AudioResult::InvalidHandle;
    }
    for (int32_t candidate : m_groups[group.index].events) {
        // The index is the one given in the project, not the position in the list, so a group may
        // have gaps, which answer NotFound.
        if (m_events[candidate].index == index) {
            return handleFor(candidate, mode, event);
        }
    }
    return AudioResult::NotFound;
}

AudioResult EventSystem::getEvent(const std::string& fullName, EventMode mode, EventHandle* event) {
    *event = {};
    if (!m_project) {
        return AudioResult::NotFound;
    }
    std::string prefix = m_project->m_name + "/";
    if (fullName.compare(0, prefix.size(), prefix) != 0) {
        return AudioResult::NotFound;
    }
    std::string path = fullName.substr(prefix.size());
    // Goes through the events in project order and compares group path and name together; the
    // first match wins. Except in InfoOnly mode, each successful call makes a new instance that
    // takes up a place.
    for (size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].group + "/" + m_events[i].name == path) {
            return handleFor(static_cast<int32_t>(i), mode, event);
        }
    }
    return AudioResult::NotFound;
}

// Instances.

bool EventSystem::stealFor(const Event& event) {
    // Makes room for one more instance of the event, ending an older one where a limit is reached.
    // False means the system is full and everything in it is more important. Instances handed out
    // but not yet started count too.
    int32_t eventIndex = static_cast<int32_t>(&event - m_events.data());
    int32_t sameEvent = 0;
    int32_t live = 0;
    Instance* oldestSame = nullptr;
    Instance* oldestStealable = nullptr;
    for (Instance& instance : m_instances) {
        if (!instance.serial) {
            continue;
        }
        ++live;
        if (instance.event == eventIndex) {
            ++sameEvent;
            if (!oldestSame || instance.order < oldestSame->order) {
                oldestSame = &instance;
            }
        }
        // A lower priority number is more important; equals may take each other's place.
        if (m_events[instance.event].priority >= event.priority &&
            (!oldestStealable || instance.order < oldestStealable->order)) {
            oldestStealable = &instance;
        }
    }
    Instance* victim = nullptr;
    // The event's own limit is looked at first and gives up its oldest instance, which also makes
    // room in the system. Otherwise a full system gives up the oldest instance of equal or lesser
    // importance: a new event of priority 128 may replace one of 200, but not one of 64.
    if (event.maxVoices > 0 && sameEvent >= event.maxVoices) {
        victim = oldestSame;
    } else if (live >= m_maxInstances) {
        victim = oldestStealable;
        if (!victim) {
            return false;
        }
    }
    if (victim) {
        // Handle, callback and user data are copied first because freeing wipes the instance. By
        // the time the callback runs, the handle it receives no longer matches an instance and
        // serves only to tell which one was lost.
        EventHandle handle{static_cast<uint32_t>(victim - m_instances.data()), victim->serial, false};
        EventCallback callback = victim->callback;
        void* userData = victim->userData;
        freeInstance(*victim, true);
        if (callback) {
            callback(handle, EventCallbackStolen, userData);
        }
    }
    return true;
}

// InfoOnly returns a handle to the event's template, with the event's index as its slot, and needs
// neither a sample nor a place. Other modes make an instance that is silent until start().
AudioResult EventSystem::handleFor(int32_t eventIndex, EventMode mode, EventHandle* out) {
    *out = {};
    Event& event = m_events[eventIndex];
    if (mode == EventMode::InfoOnly) {
        *out = EventHandle{static_cast<uint32_t>(eventIndex), m_projectSerial, true};
        return AudioResult::Ok;
    }
    // The sample comes before the search for room, so an event that cannot be played does not cost
    // another its place.
    if (!m_backend || !ensureSample(event)) {
        return AudioResult::EventFailed;
    }
    if (!stealFor(event)) {
        return AudioResult::EventFailed;
    }
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_instances.size());
        // Growing may move the instances in memory. A pointer to one must therefore not be kept
        // across a request for an event; a handle can be.
        m_instances.emplace_back();
    }
    Instance& instance = m_instances[slot];
    instance = Instance{};
    // A reused slot gets a new serial, which is what makes handles to its previous occupant fail.
    instance.serial = nextSerial();
    instance.event = eventIndex;
    instance.order = ++m_order;
    // What was set on the template carries over to the new instance.
    instance.settings = event.templateSettings;
    *out = EventHandle{slot, instance.serial, false};
    return AudioResult::Ok;
}

// Ends an instance and puts its slot up for reuse. It must be called once for a live instance, as
// a second call would list the slot twice and hand it to two events; callers check the serial
// first. No callback is made from here.
void EventSystem::freeInstance(Instance& instance, bool stopVoice) {
    if (instance.voice && stopVoice && m_backend) {
        m_backend->stopVoice(instance.voice);
    }
    instance = Instance{};
    m_freeSlots.push_back(static_cast<uint32_t>(&instance - m_instances.data()));
}

EventSystem::Event* EventSystem::templateOf(EventHandle handle) {
    // An info handle carries the project's serial and an event index, so it is refused as soon as
    // another project is loaded.
    if (!handle.info || !handle.serial || handle.serial != m_projectSerial ||
        handle.slot >= m_events.size()) {
        return nullptr;
    }
    return &m_events[handle.slot];
}

EventSystem::Instance* EventSystem::instanceOf(EventHandle handle) {
    // A freed slot has serial 0 and a reused one a new number, so a handle matches just the
    // instance it was made for.
    if (handle.info || !handle.serial || handle.slot >= m_instances.size() ||
        m_instances[handle.slot].serial != handle.serial) {
        return nullptr;
    }
    return &m_instances[handle.slot];
}

// Lets the setters take both kinds of handle. A change through an info handle goes to the template
// and reaches instances made later, not those that already exist, since they hold their own copy.
EventSystem::Settings* EventSystem::settingsOf(EventHandle handle) {
    if (Event* event = templateOf(handle)) {
        return &event->templateSettings;
    }
    if (Instance* instance = instanceOf(handle)) {
        return &instance->settings;
    }
    return nullptr;
}

const EventSystem::Event* EventSystem::eventOf(EventHandle handle) const {
    auto* self = const_cast<EventSystem*>(this);
    if (Event* event = self->templateOf(handle)) {
        return event;
    }
    if (Instance* instance = self->instanceOf(handle)) {
        return &m_events[instance->event];
    }
    return nullptr;
}

// A playing instance hears a change at once rather than at the next update.
void EventSystem::refresh(EventHandle handle) {
    // An info handle finds no instance here, and an instance not yet started has no voice; in both
    // cases the value waits for start().
    Instance* instance = instanceOf(handle);
    if (instance && instance->voice && m_backend) {
        m_backend->updateVoice(instance->voice, voiceStateOf(*instance));
    }
}

AudioResult EventSystem::set3DAttributes(EventHandle event, const AudioVector* position,
                                         const AudioVector* velocity) {
    Settings* settings = settingsOf(event);
    if (!settings) {
        return AudioResult::InvalidHandle;
    }
    // Null leaves the stored value as it is, so position and velocity can be set separately.
    if (position) {
        settings->position = *position;
    }
    if (velocity) {
        settings->velocity = *velocity;
    }
    refresh(event);
    return AudioResult::Ok;
}

AudioResult EventSystem::setVolume(EventHandle event, float volume) {
    Settings* settings = settingsOf(event);
    if (!settings) {
        return AudioResult::InvalidHandle;
    }
    // This is a factor on top of the event's volume from the project, not a replacement for it.
    // Negative and non-finite values become silence.
    settings->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    refresh(event);
    return AudioResult::Ok;
}

AudioResult EventSystem::setPitch(EventHandle event, float value, PitchUnits units) {
    Settings* settings = settingsOf(event);
    if (!settings) {
        return AudioResult::InvalidHandle;
    }
    // Stored in semitones like the project's own pitch: Raw 0.25 is 1 octave and is kept as 12.
    float semitones = octavesOf(value, units) * 12.0f;
    settings->pitchSemitones = std::isfinite(semitones) ? semitones : 0.0f;
    refresh(event);
    return AudioResult::Ok;
}

AudioResult EventSystem::setParameterByIndex(EventHandle event, int32_t index, float value) {
    Settings* settings = settingsOf(event);
    if (!settings) {
        return AudioResult::InvalidHandle;
    }
    // The value is not limited to the curve's range, because the curve holds its end values beyond
    // its points.
    if (index < 0 || index >= static_cast<int32_t>(settings->parameters.size()) || !std::isfinite(value)) {
        return AudioResult::InvalidParameter;
    }
    settings->parameters[index] = value;
    refresh(event);
    return AudioResult::Ok;
}

AudioResult EventSystem::setParameter(EventHandle event, const std::string& name, float value) {
    const Event* definition = eventOf(event);
    if (!definition) {
        return AudioResult::InvalidHandle;
    }
    for (size_t i = 0; i < definition->parameters.size(); ++i) {
        if (definition->parameters[i].name == name) {
            // The position in the definition is also the index into the settings, for a template
            // as for an instance.
            return setParameterByIndex(event, static_cast<int32_t>(i), value);
        }
    }
    return AudioResult::NotFound;
}

AudioResult EventSystem::setCallback(EventHandle event, EventCallback callback, void* userData) {
    // Info handles are refused, as a callback belongs to one instance. It is called when that
    // instance is taken for another event; stop() and update() free an instance without calling
    // it.
    Instance* instance = instanceOf(event);
    if (!instance) {
        return AudioResult::InvalidHandle;
    }
    instance->callback = std::move(callback);
    instance->userData = userData;
    return AudioResult::Ok;
}

EventSystem::Mix EventSystem::mixOf(const Instance& instance) const {
    const Event& event = m_events[instance.event];
    Mix mix;
    float gain = event.volume * instance.settings.volume * instance.fade;
    float semitones = event.pitchSemitones + instance.settings.pitchSemitones;
    for (size_t i = 0; i < event.parameters.size(); ++i) {
        const Parameter& parameter = event.parameters[i];
        float value =
            i < instance.settings.parameters.size() ? instance.settings.parameters[i] : parameter.initial;
        if (parameter.effect == Parameter::Volume) {
            gain *= std::max(parameter.curve.at(value), 0.0f);
        } else if (parameter.effect == Parameter::Pitch) {
            semitones += parameter.curve.at(value);
        }
    }
    float octaves = semitones / 12.0f;
    // Goes from the event's category up to the top one, so a setting on a parent reaches
    // everything below it, and one paused category on the way pauses the voice.
    for (const EventCategory* category = event.category; category; category = category->m_parent) {
        gain *= category->m_volume;
        octaves += category->m_pitchOctaves;
        mix.paused = mix.paused || category->m_paused;
    }
    mix.gain = gain;
    // Ten octaves either way keep the factor between 1/1024 and 1024, so it can become neither
    // zero nor infinite.
    mix.pitch = std::exp2(std::clamp(octaves, -10.0f, 10.0f));
    return mix;
}

VoiceState EventSystem::voiceStateOf(const Instance& instance) const {
    Mix mix = mixOf(instance);
    VoiceState state;
    state.gain = mix.gain;
    state.pitch = mix.pitch;
    state.paused = mix.paused;
    state.position = instance.settings.position;
    state.velocity = instance.settings.velocity;
    return state;
}

AudioResult EventSystem::start(EventHandle handle) {
    Instance* instance = instanceOf(handle);
    if (!instance) {
        return AudioResult::InvalidHandle;
    }
    if (instance->started) {
        // Starting a playing event starts it again from the beginning.
        if (instance->voice) {
            m_backend->stopVoice(instance->voice);
        }
        instance->voice = 0;
    }
    const Event& event = m_events[instance->event];
    VoiceStart start;
    start.event = event.name;
    start.projectId = event.projectId;
    start.group = event.group;
    start.buffer = event.buffer;
    start.loop = event.loop;
    start.positional = event.positional;
    start.minDistance = event.minDistance;
    start.maxDistance = event.maxDistance;
    start.state = voiceStateOf(*instance);
    // All parameters are passed on with their current values, also those without an effect on the
    // mix.
    for (size_t i = 0; i < event.parameters.size(); ++i) {
        start.parameters.emplace_back(event.parameters[i].name, instance->settings.parameters[i]);
    }
    instance->started = true;
    instance->stopping = false;
    instance->fade = 1.0f;
    instance->voice = m_backend->startVoice(start);
    // With no voice to be had the instance is given up, so the caller's handle is invalid after
    // this failure and a new one has to be asked for.
    if (!instance->voice) {
        freeInstance(*instance, false);
        return AudioResult::EventFailed;
    }
    return AudioResult::Ok;
}

AudioResult EventSystem::stop(EventHandle handle, bool immediate) {
    Instance* instance = instanceOf(handle);
    if (!instance) {
        return AudioResult::InvalidHandle;
    }
    // An event without a fade time must end here, because update() divides by that time. An
    // instance that was not started has nothing to fade and is freed too.
    if (immediate || !instance->started || m_events[instance->event].fadeOut <= 0.0f) {
        freeInstance(*instance, true);
    } else {
        // The voice plays on; update() lowers the fade and frees the instance when it reaches
        // zero. Until then the handle stays valid.
        instance->stopping = true;
    }
    return AudioResult::Ok;
}

bool EventSystem::isPlaying(EventHandle handle) const {
    auto* self = const_cast<EventSystem*>(this);
    Instance* instance = self->instanceOf(handle);
    // Also true while the instance is paused by a category or fading out. It turns false when the
    // instance is freed, since the handle then finds nothing.
    return instance && instance->started;
}

// Counts instances handed out but not started as well, the same figure stealFor() holds against
// the limit.
int32_t EventSystem::liveInstances() const {
    int32_t live = 0;
    for (const Instance& instance : m_instances) {
        live += instance.serial ? 1 : 0;
    }
    return live;
}

AudioResult EventSystem::mix(EventHandle handle, Mix* mix) const {
    auto* self = const_cast<EventSystem*>(this);
    Instance* instance = self->instanceOf(handle);
    if (!instance) {
        return AudioResult::InvalidHandle;
    }
    *mix = mixOf(*instance);
    return AudioResult::Ok;
}

void EventSystem::update() {
    double now = steadySeconds();
    // A negative m_lastUpdate means there is no earlier time to measure from, so the first update
    // moves no fade.
    double elapsed = m_lastUpdate < 0.0 ? 0.0 : now - m_lastUpdate;
    m_lastUpdate = now;
    update(elapsed);
}

void EventSystem::update(double seconds) {
    if (!m_backend) {
        return;
    }
    for (Instance& instance : m_instances) {
        // An instance that was not started is passed over and keeps its place until it is stopped,
        // replaced or released with its data.
        if (!instance.serial || !instance.started) {
            continue;
        }
        const Event& event = m_events[instance.event];
        if (instance.stopping) {
            // The fade falls evenly from 1 to 0 over the event's fade time: with 0.25 seconds and
            // updates 0.05 apart, each takes off 0.2. stop() sets stopping only for a fade time
            // above zero, which this division needs.
            instance.fade -= static_cast<float>(seconds / event.fadeOut);
            if (instance.fade <= 0.0f) {
                freeInstance(instance, true);
                continue;
            }
        }
        // A voice that has ended gives its slot back here, so a one-shot sound needs no stop()
        // from the caller.
        if (m_backend->voiceFinished(instance.voice)) {
            freeInstance(instance, true);
            continue;
        }
        // Sent at every update, not just after a change, because category settings and fades alter
        // the mix without going through refresh().
        m_backend->updateVoice(instance.voice, voiceStateOf(instance));
    }
}

} // namespace platform
