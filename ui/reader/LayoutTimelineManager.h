#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Size.h"
#include "ui/reader/LayoutAnimatedValue.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutRef.h"
#include "ui/reader/LayoutTimelineDelegate.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Node;
class SpriteFrame;
class TimedAction;
class IntervalAction;
} // namespace engine

namespace engine::ui {

struct LayoutTrackKeyframe {
    float time = 0.0f;
    uint32_t easing = 1;
    float easingOption = 0.0f;
    LayoutRef<LayoutAnimatedValue> value; // none for a frame that was not found
};

struct LayoutPropertyTrack {
    std::string name;
    uint32_t type = 0;
    std::vector<LayoutTrackKeyframe> keyframes;
};

// A named timeline of a document: its length, its chained timeline and its callback and sound
// keyframes; the property tracks are filed per node in the manager.
struct LayoutTimeline {
    float duration = 0.0f;
    std::string name;
    int32_t id = 0;
    int32_t chainedId = -1;
    std::vector<LayoutCallbackRecord> callbacks;
    std::vector<LayoutSoundRecord> sounds;
};

// The timelines of one layout document and the engine actions they become. After a load the
// manager is the user object of its document's root node; it holds that root and the owner
// without retaining them.
//
// Running a timeline stops every action of the root and of every animated node (a pending
// completion of the timeline it replaces included), places each animated property at its first
// keyframe, runs the tracks, and returns the properties that this timeline does not animate to
// their base values. Only the last timeline started completes; a chained one then starts.
class LayoutTimelineManager : public Object {
public:
    using CompletionCallback = void (Object::*)();

    ~LayoutTimelineManager() override;
    static LayoutTimelineManager* create();

    Size containerSize(Node* node) const;
    void setBaseValue(LayoutAnimatedValue* value, Node* node, const std::string& name);
    LayoutAnimatedValue* baseValue(Node* node, const std::string& name) const;
    void addNodeTrack(Node* node, int32_t timelineId, LayoutPropertyTrack track);
    // Files the base values and tracks of one node under another (an embedded document's root
    // taking the place of its file node).
    void moveNodeEntries(Node* from, Node* to);
    // Drops the base values and tracks of a node and of every node under it (a child its parent
    // refused, which is freed with its subtree).
    void forgetNodeTree(Node* node);

    // Starts the timeline of the id after a tween of `tween` seconds to its first keyframes. An id
    // that names no timeline resets the nodes and starts nothing.
    void runTimeline(int32_t id, float tween);
    // Sets a property at once (tween 0) or tweens to it.
    void setAnimatedProperty(const std::string& name, Node* node, LayoutAnimatedValue* value, float tween);
    void timelineCompleted();
    void setDelegate(LayoutTimelineDelegate* delegate) { m_delegate = delegate; }
    void setCompletionCallback(Object* target, CompletionCallback callback);

    std::vector<LayoutTimeline>& timelines() { return m_timelines; }
    int32_t autoPlayId() const { return m_autoPlayId; }
    void setAutoPlayId(int32_t id) { m_autoPlayId = id; }
    Node* rootNode() const { return m_rootNode; }
    void setRootNode(Node* node) { m_rootNode = node; }
    const Size& rootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const Size& size) { m_rootContainerSize = size; }
    Object* owner() const { return m_owner; }
    void setOwner(Object* owner) { m_owner = owner; }
    bool isScriptControlled() const { return m_scriptControlled; }
    void setScriptControlled(bool value) { m_scriptControlled = value; }
    const LayoutTimeline* runningTimeline() const { return m_running; }
    const std::string& lastCompletedTimelineName() const { return m_lastCompleted; }

    // The action that takes a node from keyframe k0 (or from where it is) to k1; null for a
    // property without an action or a value that is missing.
    TimedAction* actionForKeyframes(const LayoutTrackKeyframe* k0, const LayoutTrackKeyframe& k1,
                                    const std::string& name, Node* node);
    static IntervalAction* easedAction(IntervalAction* action, uint32_t type, float option);

private:
    struct NodeTracks {
        Node* node;
        std::vector<std::pair<int32_t, std::vector<LayoutPropertyTrack>>> timelines;
    };
    struct NodeBaseValues {
        Node* node;
        std::vector<std::pair<std::string, LayoutRef<LayoutAnimatedValue>>> values;
    };

    void setFirstFrame(Node* node, const LayoutPropertyTrack& track, float tween);
    void runTrack(Node* node, const LayoutPropertyTrack& track, float tween);
    TimedAction* callbackTrackAction(const LayoutTimeline& timeline);
    TimedAction* soundTrackAction(const LayoutTimeline& timeline);
    Point absolutePosition(Node* node, float x, float y);

    std::vector<LayoutTimeline> m_timelines;
    std::vector<NodeTracks> m_nodeTracks;
    std::vector<NodeBaseValues> m_baseValues;
    int32_t m_autoPlayId = 0;
    Node* m_rootNode = nullptr;
    Size m_rootContainerSize;
    LayoutTimelineDelegate* m_delegate = nullptr;
    const LayoutTimeline* m_running = nullptr;
    std::string m_lastCompleted;
    CompletionCallback m_completionCallback = nullptr;
    Object* m_completionTarget = nullptr; // retained
    bool m_scriptControlled = false;
    Object* m_owner = nullptr;
};

// A point of a layout in its container by position type: 0 from the bottom-left corner, 1 top-left,
// 2 top-right, 3 bottom-right, 4 percent of the container (truncated to whole points), 5 times the
// resolution scale; (0, 0) for any other type.
Point layoutAbsolutePosition(const Point& point, uint32_t type, const Size& container);

} // namespace engine::ui
